// The short sound effects. Each is rendered at kSampleRate, mono, before normalising.
#pragma once

#include "synth.h"

namespace assetgen {

Signal JumpSound();
Signal LandSound();
Signal SlideSound();
Signal TurboSound();
Signal PickupSound();
Signal HitSound();
Signal CursorSound();
Signal DecideSound();

}  // namespace assetgen
