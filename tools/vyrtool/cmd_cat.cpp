// vyrtool cat ARCHIVE NAME [--offset N] [--count N] [--force]: the member's bytes on
// standard output, decoded by the show's own decoder in one pass from the
// offset (or the checkpoint below it) to the end of the range, in the
// decoder's memory alone. Data that ends before the range does is an error,
// after what there is has been written; never padding.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "archive_access.h"
#include "commands.h"

namespace {

struct Output {
  bool failed = false;
};

bool WriteToStdout(void* context, const std::uint8_t* bytes, std::uint32_t count) {
  auto* out = static_cast<Output*>(context);
  if (std::fwrite(bytes, 1, count, stdout) != count) out->failed = true;
  return !out->failed;
}

}  // namespace

int CmdCat(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  if (argc < 3) return UsageError(self, "give an archive and a member's name");
  if (argv[1][0] == '-') return UsageError(self, std::string("unknown option ") + argv[1]);
  const char* name = argv[2];
  std::uint32_t offset = 0, count = UINT32_MAX;
  bool counted = false, force = false;
  for (int i = 3; i < argc; i += 2) {
    if (!std::strcmp(argv[i], "--force")) {
      force = true;
      --i;  // takes no value
      continue;
    }
    const bool isOffset = !std::strcmp(argv[i], "--offset");
    if (!isOffset && std::strcmp(argv[i], "--count")) return UsageError(self, std::string("unknown option ") + argv[i]);
    long long value;
    if (i + 1 >= argc || !ParseWholeNumber(argv[i + 1], 0, UINT32_MAX, value))
      return UsageError(self, std::string(argv[i]) + " needs a whole number from 0 to 4294967295");
    (isOffset ? offset : count) = static_cast<std::uint32_t>(value);
    counted |= !isOffset;
  }
  // A member's bytes are binary: on a terminal they would scramble it.
  if (!force && isatty(STDOUT_FILENO))
    return Fail("cat", "standard output", "is a terminal; redirect it to a file or a pipe, or give --force");
  Archive* archive = OpenNamedArchive("cat", argv[1]);
  if (!archive) return ExitFailure;
  int status = 0;
  const MemberEntry* member = FindMember(*archive, name);
  if (!member) {
    status = Fail("cat", name, std::string("no such member in ") + argv[1]);
  } else if (offset > member->uncompressedSize) {
    status = ReportArchiveError("cat", name, ArchiveSeekBeyondEnd);
  } else {
    const std::uint32_t available = member->uncompressedSize - offset;
    if (!counted) count = available;
    Output out;
    const MemberRange range = ReadMember(*archive, *member, offset, count, WriteToStdout, &out);
    if (out.failed) {
      status = Fail("cat", "standard output", std::strerror(errno));
    } else if (range.error) {
      status = ReportArchiveError("cat", name, range.error);
    } else if (range.delivered < count) {
      std::fprintf(stderr, "vyrtool cat: %s: the data ends after %u of the %u bytes asked for\n", name,
                   static_cast<unsigned>(range.delivered), static_cast<unsigned>(count));
      status = ExitFailure;
    }
  }
  CloseArchive(archive);
  if (std::fflush(stdout) != 0 && !status) status = Fail("cat", "standard output", std::strerror(errno));
  return status;
}
