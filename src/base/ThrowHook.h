#pragma once

namespace vexlor {

// The most frames kept of a throw's stack.
inline constexpr int kThrowStackFrames = 64;

// Copies the raw return addresses recorded at the calling thread's latest throw (while tracking was on)
// into `frames`; gives their count.
int CopyThrowStack(void** frames, int capacity);

} // namespace vexlor
