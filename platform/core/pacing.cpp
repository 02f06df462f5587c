#include "platform/core/pacing.h"

bool FrameDue(double& due, double now, double slackMs) {
  if (due == 0) due = now;
  return now >= due - slackMs;
}

bool NextFrame(double& due, double now) {
  due += kFrameMs;
  if (now - due <= kFrameMs) return true;
  due = now + kFrameMs;
  return false;
}
