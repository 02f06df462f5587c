// Saving the settings beside the game: one writer thread at a time, requests merged.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/screens/settings.h"
#include "shell/session/atomic_file.h"
#include "shell/session/key_script.h"

namespace {

// Makes the folders above `file` that are missing, private as the XDG rules ask.
void MakeFoldersFor(std::string_view file) {
  for (size_t slash = file.find('/', 1); slash != std::string_view::npos;
       slash = file.find('/', slash + 1)) {
    mkdir(std::string(file.substr(0, slash)).c_str(), 0700);
  }
}

void Write(SettingsSaver* saver) {
  for (;;) {
    std::string text;
    OwnFile place;
    {
      std::lock_guard<std::mutex> hold(saver->lock);
      if (!saver->hasPending) {
        saver->running = false;
        return;
      }
      text = std::move(saver->pending);
      place = saver->pendingPlace;
      saver->hasPending = false;
    }
    if (place.place == OwnPlace::Missing) MakeFoldersFor(saver->path);
    // A link stays a link, its settings file replaced where it is; what was no link when read
    // and is one now is not written through.
    if (ReplaceOwnFile(saver->path, place, text, 0644)) {
      ++saver->written;
    } else if (!saver->warned.exchange(true)) {
      Warn("cannot save settings as %s (%s); they last until the game closes",
           QuoteForMessage(saver->path, 200).c_str(),
           errno == EPERM ? "something else is in its place now" : std::strerror(errno));
    }
  }
}

}  // namespace

SettingsSaver::~SettingsSaver() { FinishSaving(*this); }

void RequestSave(SettingsSaver& saver, const SettingsFile& file) {
  if (!file.writable || saver.path.empty()) return;
  std::string text = FormatSettings(file);
  {
    std::lock_guard<std::mutex> hold(saver.lock);
    saver.pending = std::move(text);
    saver.pendingPlace = file.place;
    saver.hasPending = true;
    if (saver.running) return;  // the writer takes it when it is done
    saver.running = true;
  }
  if (saver.writeAtOnce) {
    Write(&saver);
    return;
  }
  // The last writer has seen nothing pending and is returning; joining it is not a wait.
  if (saver.writer.joinable()) saver.writer.join();
  saver.writer = std::thread(Write, &saver);
}

void FinishSaving(SettingsSaver& saver) {
  if (saver.writer.joinable()) saver.writer.join();
}
