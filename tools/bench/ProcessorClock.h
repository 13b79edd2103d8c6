// Processor time of the whole process, every thread's, in milliseconds.
#pragma once

namespace dm::bench {

// Summed thread by thread: the process clock leaves out what a thread still
// running on another processor has not yet been charged, so the time of a
// worker ending a frame's last band would land in the next frame.
double ProcessorMs();

}  // namespace dm::bench
