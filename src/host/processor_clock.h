// The processor time the calling thread has used, for a pass's cost without
// its waits (the overlay's frame cost, vyrtool bench).
#pragma once

// Seconds of the thread's processor time. Where the system's per-thread
// clock is missing or stands at 0 (the page's C library), the monotonic clock
// instead: there nothing else runs on the thread, so the two nearly agree.
double ThreadProcessorSeconds();
