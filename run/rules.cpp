#include "run/rules.h"

#include "game/playfield.h"
#include "platform/platform.h"
#include "runner/runner.h"

namespace {

// The pause after a round, by distance: banners, then the next round.
constexpr int32_t kReadyFrom = 1250;
constexpr int32_t kGoFrom = 1350;
constexpr int32_t kGoUntil = 1450;
constexpr int32_t kNextRoundAfter = 1445;
constexpr int32_t kRoundBonus = 500;
constexpr int32_t kBannerX = 100;
constexpr int32_t kBannerY = 100;
constexpr int32_t kBannerSize = 30;
constexpr int32_t kTextSize = 15;

constexpr int32_t kFlightFrames = 200;  // the flight ends when hitTimer passes this
constexpr int32_t kRecoveryFrames = 100;
constexpr int32_t kFlightStep = 8;
constexpr int32_t kMaxLivesBeforeItem = 6;
constexpr int32_t kMaxTurboStock = 6;
constexpr int32_t kItemScore = 1000;
constexpr int32_t kFullStockScore = 2000;

constexpr int32_t kIconSpacing = 18;

bool InRoundBreak(const RunState& run) { return run.distance > kRoundLength; }

// QUIRK(icon-row-order): drawn first at x 0, then from the far end back towards it.
void DrawIconRow(int32_t count, int32_t y, int32_t icon) {
  if (count < 1) return;
  DrawImage(0, y, icon, true);
  for (int32_t i = count - 1; i >= 1; --i) DrawImage(kIconSpacing * i, y, icon, true);
}

// The flight after a hit: the controls are dead and gravity alone pulls against this.
void FlightStep(RunState& run) {
  run.hitTimer += 1;
  run.runnerX -= kFlightStep;
  run.runnerY -= kFlightStep;
  StopRunnerMotion(run);
  if (run.lifeLost == 0) {
    run.lives -= 1;
    run.lifeLost = 1;
  }
}

// The flight is over: back home to blink through the recovery, or, with no lives, the end.
void EndFlight(RunState& run) {
  run.hitPhase = HitPhase::Recovering;
  run.hitTimer = 0;
  if (run.gameOver == 0) {
    run.runnerX = kRunnerHomeX;
    run.runnerY = kRunnerHomeY;
    PlayEffect(Sfx::Land);
  } else {
    run.runEnding = 1;
  }
}

void RecoveryStep(RunState& run) {
  run.hitTimer += 1;
  if (run.hitTimer > kRecoveryFrames) {
    run.hitTimer = 0;
    run.lifeLost = 0;
    run.hitPhase = HitPhase::None;
  }
}

// QUIRK(full-stock-points): a life item still scores when the stock is full.
void CollectLife(RunState& run) {
  if (run.lives <= kMaxLivesBeforeItem) run.lives += 1;
  run.score += kItemScore;
}

void CollectTurbo(RunState& run) {
  if (run.turboStock < kMaxTurboStock) {
    run.turboStock += 1;
    run.score += kItemScore;
  } else {
    run.score += kFullStockScore;
  }
}

}  // namespace

void SyncMusic(RunState& run, int32_t music) {
  if (run.musicWanted == run.musicPlaying) return;
  if (run.musicWanted != 0) {
    StartMusic(music);
  } else {
    StopMusic(music);
  }
  run.musicPlaying = run.musicWanted;
}

void RoundBreakStep(RunState& run, CourseTable& course) {
  if (!InRoundBreak(run)) return;
  run.scoreFrozen = 1;
  ClearSlots(course, 1);
  // QUIRK(hud-round-late): the heads-up text was drawn before this, so it shows the new number
  // a frame later than the banner.
  if (run.roundAdvanced == 0) {
    run.round += 1;
    run.roundAdvanced = 1;
  }
  // QUIRK(turbo-ends-at-break): the round's end ends a turbo, and this frame still earns its
  // per-frame point.
  if (run.runnerState == RunnerState::Turbo) EndTurbo(run);
}

void NextRoundStep(RunState& run, CourseTable& course) {
  if (!InRoundBreak(run) || run.distance <= kNextRoundAfter || run.distance >= kGoUntil) return;
  ClearSlots(course, 1);
  GenerateRound(course, run.difficulty, run.round);
  run.score += kRoundBonus;
  run.roundAdvanced = 0;
  run.scoreFrozen = 0;
  run.distance = 0;
}

void GameOverStep(RunState& run) {
  if (run.lives >= 1) return;
  run.courseStopped = 1;
  run.scoreFrozen = 1;
  run.gameOver = 1;
  run.musicWanted = 0;
}

HitResult CollisionStep(RunState& run, CourseTable& course) {
  if (run.hitPhase != HitPhase::None || run.runnerState == RunnerState::Turbo) {
    return HitResult::None;
  }
  const Contact contact = FindContact(course, run.runnerX, run.runnerY, run.runnerState);
  if (contact.result == HitResult::Hit) {
    PlayEffect(Sfx::Hit);
  } else if (contact.result != HitResult::None) {
    PlayEffect(Sfx::Pickup);
    ClearSlot(course, contact.slot);
  }
  return contact.result;
}

void OutcomeStep(RunState& run, HitResult contact) {
  if (contact == HitResult::Hit) run.hitPhase = HitPhase::Hit;
  if (run.hitPhase == HitPhase::Hit) FlightStep(run);

  if (run.hitTimer > kFlightFrames) {
    EndFlight(run);
    RecoveryStep(run);
  } else if (run.hitPhase == HitPhase::Recovering) {
    if (run.gameOver == 1) run.runEnding = 1;
    RecoveryStep(run);
  } else if (contact == HitResult::GotLife) {
    CollectLife(run);
  } else if (contact == HitResult::GotTurbo) {
    CollectTurbo(run);
  }
}

void ProgressStep(RunState& run) {
  if (run.courseStopped == 0) {
    run.distance += 1;
    if (run.runnerState == RunnerState::Turbo) {
      run.distance += 3;
      run.score += 4;
    }
  }
  if (run.scoreFrozen == 0) run.score += 1;
  if (run.score > run.highScore) run.highScore = run.score;
}

void DrawHeadsUp(const RunState& run) {
  DrawText(0, 40, kBlack, "Score %d", run.score);
  DrawText(0, 60, kBlack, "HighScore %d", run.highScore);
  DrawText(0, 80, kBlack, "Round %d", run.round);
}

void DrawRoundBanner(const RunState& run) {
  if (!InRoundBreak(run)) return;
  SetFontSize(kBannerSize);
  if (run.distance < kReadyFrom) {
    DrawText(kBannerX, kBannerY, kBlack, "Round %d", run.round);
  } else if (run.distance < kGoFrom) {
    DrawText(kBannerX, kBannerY, kBlack, "Are you ready?");
  } else if (run.distance < kGoUntil) {
    DrawText(kBannerX, kBannerY, kBlack, "Go!!!");
  }
  SetFontSize(kTextSize);
}

void DrawGameOver(const RunState& run, const Assets& assets) {
  if (run.lives < 1) DrawImage(0, 0, assets.gameOver, true);
}

void DrawStockIcons(const RunState& run, const Assets& assets) {
  DrawIconRow(run.lives, 0, assets.lifeIcon);
  DrawIconRow(run.turboStock, kIconSpacing, assets.turboIcon);
}
