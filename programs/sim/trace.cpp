#include "programs/sim/trace.h"

#include <charconv>

namespace {

void Int(std::string& out, int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void Field(std::string& out, const char* name, int64_t value, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
  Int(out, value);
}

void Strings(std::string& out, const char* const* items, int32_t count) {
  out += '[';
  for (int32_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out += '"';
    for (const char* c = items[i]; *c; ++c) {
      const unsigned char ch = static_cast<unsigned char>(*c);
      if (ch == '"' || ch == '\\') {
        out += '\\';
        out += *c;
      } else if (ch < 0x20) {
        static const char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[ch >> 4];
        out += kHex[ch & 15];
      } else {
        out += *c;
      }
    }
    out += '"';
  }
  out += ']';
}

}  // namespace

void AppendTraceLine(std::string& out, int64_t frame, const Game& game, const FrameEvents& events) {
  const RunState& r = game.run;
  const MenuState& m = game.menu;
  out += '{';
  Field(out, "frame", frame, true);
  out += game.screen == Screen::Title ? ",\"screen\":\"title\"" : ",\"screen\":\"run\"";
  out += ",\"run\":{";
  Field(out, "runnerX", r.runnerX, true);
  Field(out, "runnerY", r.runnerY);
  Field(out, "runnerState", static_cast<int32_t>(r.runnerState));
  Field(out, "verticalSpeed", r.verticalSpeed);
  Field(out, "riseCount", r.riseCount);
  Field(out, "jumpCount", r.jumpCount);
  Field(out, "jumpLatch", r.jumpLatch);
  Field(out, "slideTimer", r.slideTimer);
  Field(out, "animTick", r.animTick);
  Field(out, "animFrame", r.animFrame);
  Field(out, "landingHeight", r.landingHeight);
  Field(out, "lives", r.lives);
  Field(out, "turboStock", r.turboStock);
  Field(out, "score", r.score);
  Field(out, "highScore", r.highScore);
  Field(out, "distance", r.distance);
  Field(out, "round", r.round);
  Field(out, "roundAdvanced", r.roundAdvanced);
  Field(out, "difficulty", r.difficulty);
  Field(out, "scoreFrozen", r.scoreFrozen);
  Field(out, "courseStopped", r.courseStopped);
  Field(out, "gameOver", r.gameOver);
  Field(out, "runEnding", r.runEnding);
  Field(out, "hitPhase", static_cast<int32_t>(r.hitPhase));
  Field(out, "hitTimer", r.hitTimer);
  Field(out, "lifeLost", r.lifeLost);
  Field(out, "musicWanted", r.musicWanted);
  Field(out, "musicPlaying", r.musicPlaying);
  out += "},\"menu\":{";
  Field(out, "menuPage", m.menuPage, true);
  Field(out, "cursor", m.cursor);
  Field(out, "keyRepeat", m.keyRepeat);
  Field(out, "startRequested", m.startRequested);
  out += "},\"slots\":[";
  for (int32_t i = 0; i < kSlotCount; ++i) {
    const CourseSlot& s = game.course.slots[i];
    if (i) out += ',';
    out += '[';
    Int(out, s.x);
    out += ',';
    Int(out, s.y);
    out += ',';
    Int(out, s.w);
    out += ',';
    Int(out, s.h);
    out += ',';
    Int(out, static_cast<int32_t>(s.kind));
    out += ',';
    Int(out, s.active);
    out += ',';
    Int(out, s.trigger);
    out += ']';
  }
  out += "],\"effects\":";
  Strings(out, events.effects, events.effectCount);
  out += ",\"music\":";
  Strings(out, events.music, events.musicCount);
  out += "}\n";
}
