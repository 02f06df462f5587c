#include "run/rules.h"

#include "platform/platform.h"

namespace {

constexpr int32_t kRoundLength = 1100;
constexpr int32_t kReadyFrom = 1250;
constexpr int32_t kGoFrom = 1350;
constexpr int32_t kGoUntil = 1450;
constexpr int32_t kNextRoundAfter = 1445;
constexpr int32_t kRoundBonus = 500;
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

// Drawn first at x 0, then from the far end back towards it.
void DrawIconRow(int32_t count, int32_t y, int32_t icon) {
  if (count < 1) return;
  DrawImage(0, y, icon, true);
  for (int32_t i = count - 1; i >= 1; --i) DrawImage(kIconSpacing * i, y, icon, true);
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

void DrawHeadsUp(const RunState& run, uint32_t black) {
  DrawText(0, 40, black, "Score %d", run.score);
  DrawText(0, 60, black, "HighScore %d", run.highScore);
  DrawText(0, 80, black, "Round %d", run.round);
}

void RoundStep(RunState& run, CourseTable& course, uint32_t black) {
  if (run.distance <= kRoundLength) return;
  run.scoreFrozen = 1;
  ClearSlots(course, 1);
  // The heads-up text was drawn before this, so it shows the new number a frame later.
  if (run.roundAdvanced == 0) {
    run.round += 1;
    run.roundAdvanced = 1;
  }
  // The round's end ends a turbo; this frame still earns its per-frame point.
  if (run.runnerState == RunnerState::Turbo) {
    run.scoreFrozen = 0;
    run.runnerState = RunnerState::Running;
  }
  SetFontSize(kBannerSize);
  if (run.distance < kReadyFrom) {
    DrawText(100, 100, black, "Round %d", run.round);
  } else if (run.distance < kGoFrom) {
    DrawText(100, 100, black, "Are you ready?");
  } else if (run.distance < kGoUntil) {
    DrawText(100, 100, black, "Go!!!");
    if (run.distance > kNextRoundAfter) {
      ClearSlots(course, 1);
      GenerateRound(course, run.difficulty, run.round);
      run.score += kRoundBonus;
      run.roundAdvanced = 0;
      run.scoreFrozen = 0;
      run.distance = 0;
    }
  }
  SetFontSize(kTextSize);
}

void GameOverStep(RunState& run, const Assets& assets) {
  if (run.lives >= 1) return;
  DrawImage(0, 0, assets.gameOver, true);
  run.courseStopped = 1;
  run.scoreFrozen = 1;
  run.gameOver = 1;
  run.musicWanted = 0;
}

void DrawStockIcons(const RunState& run, const Assets& assets) {
  DrawIconRow(run.lives, 0, assets.lifeIcon);
  DrawIconRow(run.turboStock, kIconSpacing, assets.turboIcon);
}

void CollisionStep(RunState& run, CourseTable& course) {
  if (run.hitPhase != HitResult::None || run.runnerState == RunnerState::Turbo) return;
  run.hitPhase = CheckCollisions(course, run.runnerX, run.runnerY, run.runnerState);
}

void OutcomeStep(RunState& run) {
  // The flight: the controls are dead and gravity alone pulls against this.
  if (run.hitPhase == HitResult::Hit) {
    run.hitTimer += 1;
    run.runnerX -= kFlightStep;
    run.runnerY -= kFlightStep;
    run.verticalSpeed = 0;
    run.riseCount = 0;
    run.jumpCount = 0;
    run.slideTimer = 0;
    run.jumpLatch = 0;
    run.runnerState = RunnerState::Running;
    if (run.lifeLost == 0) {
      run.lives -= 1;
      run.lifeLost = 1;
    }
  }

  bool recovering = false;
  if (run.hitTimer > kFlightFrames) {
    run.hitPhase = HitResult::Recovering;
    run.hitTimer = 0;
    if (run.gameOver == 0) {
      run.runnerX = 60;
      run.runnerY = 220;
      PlayEffect("deta/tyakuti.mp3");
    } else {
      run.runEnding = 1;
    }
    recovering = true;
  } else if (run.hitPhase == HitResult::Recovering) {
    if (run.gameOver == 1) run.runEnding = 1;
    recovering = true;
  } else if (run.hitPhase == HitResult::GotLife) {
    run.hitPhase = HitResult::None;
    if (run.lives <= kMaxLivesBeforeItem) run.lives += 1;
    // Points even when the stock is full.
    run.score += kItemScore;
  } else if (run.hitPhase == HitResult::GotTurbo) {
    if (run.turboStock < kMaxTurboStock) {
      run.turboStock += 1;
      run.score += kItemScore;
    } else {
      run.score += kFullStockScore;
    }
    run.hitPhase = HitResult::None;
  }

  if (recovering) {
    run.hitTimer += 1;
    if (run.hitTimer > kRecoveryFrames) {
      run.hitTimer = 0;
      run.lifeLost = 0;
      run.hitPhase = HitResult::None;
    }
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
