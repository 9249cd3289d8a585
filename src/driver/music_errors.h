// What the driver does when a music operation fails.
#pragma once

// "*** MIDAS error #N:   text"; a pending error closes the music and ends the
// run with exit code 3 (ExitMusicFailed), error 0 waits for Enter and returns.
void ReportMusicError();
// After the start-up call: a pending error is reported and the music closed.
void CheckMusicStartup();
