/*
 * Turns an archive error code into an English phrase and prints it in the tool's one-line message
 * form. ReportArchiveError looks the phrase up through ArchiveErrorText, so a code added to the
 * switch shows up in the messages too.
 */
#include "archive_errors.h"

#include <cstdio>

#include "archive/archive_file.h"
#include "host/dos_file.h"

const char* ArchiveErrorText(std::int32_t code) {
  switch (code) {
    case 0: return "no error";
    case ArchiveFileNotFound: return "file not found";
    case DosPathNotFound: return "path not found";
    case DosAccessDenied: return "access denied";
    case DosInvalidHandle: return "invalid file handle";
    case DosSeekError: return "seek error";
    case DosReadFault: return "read fault";
    case DosFileNotOpen: return "file not open";
    case ArchiveNoArchive: return "no archive given";
    case ArchiveNoMemory: return "no memory for the archive record";
    case ArchiveNotOpen: return "the file record is not open";
    case ArchiveSeekBeyondEnd: return "seek beyond the member's uncompressed size";
    case ArchiveDataRanOut: return "the compressed data ran out before the member was decoded";
    case ArchiveBadData: return "invalid compressed data";
    case ArchiveBadMethod: return "compression method other than stored and deflated";
    case -4: return "no memory for the decoding window";
    // Codes without a case of their own land here, so the result is never null and can go straight
    // to a %s.
    default: return "platform file error";
  }
}

// Both strings must be non-null and terminated, since they are printed as they are.
int ReportArchiveError(const char* command, const char* what, std::int32_t code) {
  std::fprintf(stderr, "vyrtool %s: %s: error %d: %s\n", command, what, static_cast<int>(code), ArchiveErrorText(code));
  return 1;
}
