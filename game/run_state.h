// The one record of a play-through, kept for the whole program, and the words it is made of.
#pragma once

#include <cstdint>

enum class RunnerState : int32_t { Running = 0, Airborne = 1, Turbo = 2, Sliding = 3 };

// What the runner touched this frame.
enum class HitResult : int32_t { None = 0, Hit = 1, GotLife = 5, GotTurbo = 6 };
// Which part of a hit the runner is in, kept between frames: the flight off the screen (the
// controls are dead), then the blinking recovery. The numbers are the ones traces print.
enum class HitPhase : int32_t { None = 0, Hit = 1, Recovering = 2 };

// Easy, Normal, Hard and Impossible: RunState::difficulty runs from 1 to this.
inline constexpr int32_t kDifficulties = 4;

struct RunState {
  int32_t runnerX;
  int32_t runnerY;
  RunnerState runnerState;
  int32_t verticalSpeed;  // upwards positive
  int32_t riseCount;
  int32_t jumpCount;
  int32_t jumpLatch;
  int32_t slideTimer;
  int32_t animTick;
  int32_t animFrame;
  int32_t landingHeight;
  int32_t lives;
  int32_t turboStock;
  int32_t score;
  int32_t highScore;
  int32_t distance;
  int32_t round;
  int32_t roundAdvanced;
  int32_t difficulty;  // 1 Easy, 2 Normal, 3 Hard, 4 Impossible
  int32_t scoreFrozen;
  int32_t courseStopped;
  int32_t gameOver;
  int32_t runEnding;
  HitPhase hitPhase;
  int32_t hitTimer;
  int32_t lifeLost;
  int32_t musicWanted;
  int32_t musicPlaying;
};
