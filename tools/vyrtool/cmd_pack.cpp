// vyrtool pack ARCHIVE [--stored] FILE...: an archive of the files, each under
// its relative path, deflated unless --stored.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "writers/zip_writer.h"

namespace {

// "dir/file.pcx" becomes "dir\file.pcx"; absolute paths and ".." are refused,
// since the name must say where the file sits below the show's folder.
bool MemberName(const std::string& path, std::string* name) {
  std::string rest = path;
  while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
  if (rest.empty() || rest[0] == '/') return false;
  name->clear();
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (!name->empty()) *name += '\\';
    *name += part;
    start = end + 1;
  }
  return true;
}

// A read error is reported, never thrown.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t piece[65536];
  while (std::size_t n = std::fread(piece, 1, sizeof piece, f)) bytes->insert(bytes->end(), piece, piece + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int CmdPack(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  if (argc < 3) return UsageError(self);
  bool stored = false;
  ZipArchive archive;
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    if (path == "--stored") {
      stored = true;
      continue;
    }
    std::string name;
    if (!MemberName(path, &name)) {
      std::fprintf(stderr, "vyrtool pack: %s: give a relative path without \"..\"\n", path.c_str());
      return 1;
    }
    // Only files: a folder or a device has no bytes to pack.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      std::fprintf(stderr, "vyrtool pack: %s: not a regular file\n", path.c_str());
      return 1;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) {
      std::fprintf(stderr, "vyrtool pack: %s: cannot read it\n", path.c_str());
      return 1;
    }
    archive.Add(name, std::move(bytes));
  }
  if (archive.members.empty()) return UsageError(self);
  for (ZipMember& m : archive.members) m.deflated = !stored;
  return WriteZipArchive(argv[1], archive) ? 0 : 1;
}
