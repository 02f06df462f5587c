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

int32_t StepsDue(double& due, double now, double slackMs, bool catchUp) {
  if (!FrameDue(due, now, slackMs)) return 0;
  if (!NextFrame(due, now) || !catchUp || !FrameDue(due, now, slackMs)) return 1;
  NextFrame(due, now);
  return 2;
}
