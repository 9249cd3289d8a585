#include "host/processor_clock.h"

#include <time.h>

namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A thread that has run this far has used some processor time: a clock that
// still reads 0 is not kept.
bool ThreadClockWorks() {
  static const bool works = Seconds(CLOCK_THREAD_CPUTIME_ID) > 0;
  return works;
}

}  // namespace

double ThreadProcessorSeconds() {
  return ThreadClockWorks() ? Seconds(CLOCK_THREAD_CPUTIME_ID) : Seconds(CLOCK_MONOTONIC);
}
