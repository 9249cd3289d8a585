// vyrtool pack ARCHIVE [--stored] FILE...: an archive of the files, each under
// its relative path, deflated unless --stored. The archive is written under a
// temporary name beside ARCHIVE (beside the archive a link ARCHIVE names),
// read back, and only then renamed over it: a failure (a full disk) leaves the
// old file as it was.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive_access.h"
#include "commands.h"
#include "files/replace_file.h"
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

struct Collect {
  const std::vector<std::uint8_t>* expected;
  std::size_t at;
  bool same;
};

bool CompareBytes(void* context, const std::uint8_t* bytes, std::uint32_t count) {
  auto* c = static_cast<Collect*>(context);
  c->same =
      c->same && c->at + count <= c->expected->size() && std::memcmp(c->expected->data() + c->at, bytes, count) == 0;
  c->at += count;
  return c->same;
}

// Every member read back whole with the show's decoder, equal to its file.
bool ReadsBack(const std::string& path, const ZipArchive& packed) {
  Archive* archive = OpenArchive(path.c_str());
  if (!archive) return false;
  bool ok = true;
  const MemberEntry* m = archive->members;
  for (const ZipMember& z : packed.members) {
    if (!m) {
      ok = false;
      break;
    }
    Collect c{&z.bytes, 0, true};
    const MemberRange r = ReadMember(*archive, *m, 0, m->uncompressedSize, CompareBytes, &c);
    ok = ok && !r.error && c.same && c.at == z.bytes.size() && m->uncompressedSize == z.bytes.size();
    m = m->next;
  }
  CloseArchive(archive);
  return ok && !m;
}

bool HoldsZipOrNothing(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char magic[4] = {};
  const std::size_t got = std::fread(magic, 1, 4, f);
  std::fclose(f);
  return got == 0 || (got == 4 && magic[0] == 'P' && magic[1] == 'K' &&
                      ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6)));
}

const host::FileKind ZipFileKind{"a ZIP archive", HoldsZipOrNothing};

// An existing target may be replaced when it is an archive (or empty, as
// nothing is lost); anything else is somebody's file.
bool MayReplace(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode))
    *why = "is a folder";
  else if (!S_ISREG(st.st_mode))
    *why = "not a regular file; not replacing it";
  else if (HoldsZipOrNothing(path))
    return true;
  else
    *why = "exists and is not a ZIP archive; not replacing it";
  return false;
}

// Writes the archive beside the target and renames it over the target once
// it reads back.
int WriteArchive(const std::string& named, const std::string& target, const ZipArchive& archive) {
  ZipLayout layout;
  std::string error;
  if (!BuildZipArchive(archive.members, &layout, &error)) return Fail("pack", named, error);
  host::FileWriter writer;
  writer.write = [&](std::FILE* file, std::string& why) {
    if (std::fwrite(layout.bytes.data(), 1, layout.bytes.size(), file) == layout.bytes.size()) return true;
    why = std::string("cannot write: ") + std::strerror(errno);
    return false;
  };
  writer.check = [&](const std::string& temporary, std::string& why) {
    if (ReadsBack(temporary, archive)) return true;
    why = "the archive written does not read back";
    return false;
  };
  if (host::ReplaceFile(target, writer, error)) return 0;
  return Fail("pack", named, error + (std::filesystem::exists(target) ? " (the file there is kept)" : ""));
}

}  // namespace

int CmdPack(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  if (argc < 3) return UsageError(self, "give an archive and the files to pack");
  const std::string target = argv[1];
  if (target[0] == '-') return UsageError(self, "unknown option " + target);
  // A link is written at its end, as editors do, when an archive is there.
  std::string why, end;
  if (!host::FindWriteTarget(target, ZipFileKind, end, why) || !MayReplace(end, &why)) return Fail("pack", target, why);
  bool stored = false;
  ZipArchive archive;
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    if (path == "--stored") {
      stored = true;
      continue;
    }
    if (path[0] == '-') return UsageError(self, "unknown option " + path);
    std::string name;
    if (!MemberName(path, &name)) return Fail("pack", path, "give a relative path without \"..\"");
    // Only files: a folder or a device has no bytes to pack.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
      return Fail("pack", path, errno == ENOENT ? "no such file" : std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return Fail("pack", path, "is a folder, not a file");
    if (!S_ISREG(st.st_mode)) return Fail("pack", path, "not a regular file");
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) return Fail("pack", path, std::string("cannot read: ") + std::strerror(errno));
    archive.Add(name, std::move(bytes));
  }
  if (archive.members.empty()) return UsageError(self, "give the files to pack");
  for (ZipMember& m : archive.members) m.deflated = !stored;
  return WriteArchive(target, end, archive);
}
