/*
 * Builds a ZIP archive in memory, writes it, and reads it back with the show's own reader. Large
 * deflated members are compressed with full flushes at a regular spacing, and each flush becomes a
 * checkpoint where decoding can start without earlier data. These checkpoints go into an index in
 * the archive comment, whose size is limited, so ChooseCheckpointSpacing settles the spacing and
 * the indexed members before anything is compressed. BuildZipArchive then fills local data,
 * central directory and comment side by side and joins them. WriteZipArchive saves the result and
 * reports success after VerifyArchive has decoded it again.
 */
#include "writers/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/inflate.h"
#include "writers/byte_writer.h"

namespace {

// The show names folders with "\"; ZIP writes "/", which other tools turn into
// folders. The reader matches either.
std::string StoredName(const std::string& name) {
  std::string stored = name;
  for (char& c : stored)
    if (c == '\\') c = '/';
  return stored;
}

constexpr std::uint32_t SpacingStep = 4096;
// A fixed stamp keeps the archive the same on every run: 1 June 1997, 12:00.
constexpr std::uint16_t DosTime = 12 << 11;
// Years since 1980 from bit 9, the month from bit 5, the day below: 17 << 9 | 6 << 5 | 1 = 22C1h.
constexpr std::uint16_t DosDate = (1997 - 1980) << 9 | 6 << 5 | 1;
constexpr std::uint16_t MadeByDos20 = 20;  // version 2.0, host 0 (MS-DOS): "\" is a separator there

struct Compressed {
  std::vector<std::uint8_t> data;
  std::vector<Checkpoint> checkpoints;  // window data is never needed
};

bool IsLarge(const ZipMember& m) { return m.deflated && m.bytes.size() > ZipLargeMember; }

// Counts the multiples of spacing strictly below size: 8192 bytes at 4096 give 1, 8193 give 2. It
// must agree with the chunk > spacing test in Deflate. size must be at least 1, or size - 1 wraps.
std::size_t CheckpointCount(std::size_t size, std::uint32_t spacing) { return (size - 1) / spacing; }

// Predicts the comment that BuildZipArchive writes: 3 bytes of tag, then per indexed member its
// name, 2 closing bytes and 16 bytes per checkpoint. A name of 8 bytes with 3 checkpoints adds 8 +
// 2 + 48 = 58. StoredName swaps bytes one for one, so the original name has the right length.
std::size_t IndexSize(const std::vector<ZipMember>& members, const std::vector<bool>& indexed, std::uint32_t spacing) {
  std::size_t size = 3;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (indexed[i]) size += members[i].name.size() + 2 + 16 * CheckpointCount(members[i].bytes.size(), spacing);
  return size;
}

// Raw Deflate at the best level; with a spacing, a full flush after every
// spacing bytes of input, where decoding can start afresh.
bool Deflate(const std::vector<std::uint8_t>& input, std::uint32_t spacing, Compressed* out, std::string* error) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    *error = "zlib deflateInit2 failed";
    return false;
  }
  // deflateBound covers a single run to Z_FINISH. Each full flush adds bytes beyond that, so there
  // is extra room for every 4096 bytes of input, the step of the spacings.
  out->data.resize(deflateBound(&z, static_cast<uLong>(input.size())) + 64 * (input.size() / 4096 + 1));
  z.next_in = const_cast<Bytef*>(input.data());
  z.next_out = out->data.data();
  z.avail_out = static_cast<uInt>(out->data.size());
  std::size_t done = 0;
  bool ok = true;
  while (ok) {
    std::size_t chunk = input.size() - done;
    // Strictly greater, so the closing Z_FINISH call gets the last bytes and no checkpoint falls
    // on the member's end. 10000 bytes at 4096 flush at 4096 and 8192, then finish with 1808.
    bool flushHere = spacing && chunk > spacing;
    if (flushHere) chunk = spacing;
    z.avail_in = static_cast<uInt>(chunk);
    int status = deflate(&z, flushHere ? Z_FULL_FLUSH : Z_FINISH);
    // zlib may hold back part of a flush when the output is full, so avail_out of 0 counts as a
    // failure even with Z_OK.
    ok = flushHere ? status == Z_OK && z.avail_in == 0 && z.avail_out != 0 : status == Z_STREAM_END;
    done += chunk;
    if (!ok || !flushHere) break;
    Checkpoint c{};
    // A full flush ends on a byte boundary and drops the history, so the two offsets are enough;
    // bit buffer and window position stay 0.
    c.inputOffset = static_cast<std::uint32_t>(z.total_out);
    c.outputBase = static_cast<std::uint32_t>(done);
    out->checkpoints.push_back(c);
  }
  out->data.resize(z.total_out);
  deflateEnd(&z);
  if (!ok) {
    *error = "zlib deflate failed";
    return false;
  }
  for (Checkpoint& c : out->checkpoints) {
    // A record whose first byte is FFh would read as the end of the list: start
    // one byte later instead, with that byte already in the bit buffer.
    if ((c.inputOffset & 0xFF) == 0xFF) {
      // An offset of 12FFh becomes 1300h with 8 bits waiting. outputBase stays, because the byte
      // taken into the buffer has not been decoded yet. It exists, since the final block follows
      // every flush.
      c.bitBuffer = out->data[c.inputOffset];
      c.bitCount = 8;
      ++c.inputOffset;
    }
  }
  return true;
}

bool CheckNames(const std::vector<ZipMember>& members, std::string* error) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string& name = members[i].name;
    if (name.empty() || name.size() > MaxMemberName || name.find('\0') != std::string::npos) {
      *error = "bad member name \"" + name + "\" (1 to 255 bytes, no NUL)";
      return false;
    }
    // Compares with the reader's own rule, so names that differ in bytes but look alike to it are
    // refused too.
    for (std::size_t j = 0; j < i; ++j)
      if (NamesMatch(members[j].name.c_str(), name.c_str())) {
        *error = "member names \"" + members[j].name + "\" and \"" + name + "\" are the same to the reader";
        return false;
      }
  }
  return true;
}

// The 26 bytes that local and central headers share, from the version needed to the extra field
// length. The caller writes the signature before them and the name after.
void PutHeaderTail(ByteWriter& w, const ZipMember& m, std::uint32_t crc, std::size_t compressedSize) {
  w.U16(m.deflated ? 20 : 10);  // version needed
  w.U16(0);                     // flags: no data descriptor, sizes are here
  w.U16(m.deflated ? 8 : 0);
  w.U16(DosTime);
  w.U16(DosDate);
  w.U32(crc);
  w.U32(static_cast<std::uint32_t>(compressedSize));
  w.U32(static_cast<std::uint32_t>(m.bytes.size()));
  w.U16(static_cast<std::uint16_t>(m.name.size()));
  w.U16(0);  // extra field
}

// Decodes [from, to) of the member with the show's decoder and compares.
bool DecodesTo(const MemberEntry& entry, DosHandle file, const Checkpoint* checkpoint,
               const std::vector<std::uint8_t>& bytes, std::uint32_t from, std::uint32_t to) {
  // The spare byte keeps the buffer from being empty when from equals to, as for a deflated member
  // of 0 bytes.
  std::vector<std::uint8_t> out(to - from + 1);
  InflateRequest request{from, to - from, out.data(), 0};
  std::int32_t result = Inflate(file, entry.dataOffset, entry.compressedSize, entry.method, checkpoint, request);
  return result == InflateDone && request.delivered == to - from &&
         std::equal(out.begin(), out.begin() + (to - from), bytes.begin() + from);
}

// Walks the reader's list and members in step, so the order must match too. Deflated members are
// decoded whole and again from each checkpoint; stored ones are compared by name and size.
bool VerifyArchive(const std::string& path, const std::vector<ZipMember>& members, const ZipLayout& layout,
                   std::string* error) {
  Archive* archive = OpenArchive(path.c_str());
  if (!archive) {
    *error = "cannot open it again (error " + std::to_string(ArchiveError) + ")";
    return false;
  }
  bool ok = true;
  std::size_t checkpoints = 0;
  const MemberEntry* entry = archive->members;
  for (std::size_t i = 0; ok && i < members.size(); ++i, entry = entry->next) {
    const ZipMember& m = members[i];
    if (!entry || StoredName(m.name) != entry->name || entry->uncompressedSize != m.bytes.size()) {
      *error = "member list differs at \"" + m.name + "\"";
      ok = false;
      break;
    }
    auto size = static_cast<std::uint32_t>(m.bytes.size());
    if (m.deflated && !DecodesTo(*entry, archive->file, nullptr, m.bytes, 0, size)) {
      *error = "\"" + m.name + "\" does not decode to its bytes";
      ok = false;
    }
    for (const Checkpoint* c = entry->checkpoints; ok && c; c = c->next, ++checkpoints) {
      // A checkpoint is tested up to the next one or the member's end. With 10000 bytes at 4096
      // the ranges are 4096..8192 and 8192..10000.
      std::uint32_t to = c->next ? c->next->outputBase : size;
      if (!DecodesTo(*entry, archive->file, c, m.bytes, c->outputBase, to)) {
        *error = "\"" + m.name + "\": checkpoint at " + std::to_string(c->outputBase) + " does not decode to its bytes";
        ok = false;
      }
    }
  }
  // A leftover entry means the reader lists more members than were written, and a different count
  // means it read the index differently.
  if (ok && (entry || checkpoints != layout.checkpoints)) {
    *error = "the reader does not see the archive as written";
    ok = false;
  }
  CloseArchive(archive);
  return ok;
}

}  // namespace

// Starts with all large members indexed and looks for the smallest spacing whose index fits the
// comment. If even the widest spacing is too much, the smallest member loses its index, which also
// lets the next round try a wider one. Each such round clears one flag, so the loop ends; 0 means
// nothing is indexed.
std::uint32_t ChooseCheckpointSpacing(const std::vector<ZipMember>& members, std::vector<bool>* indexed) {
  indexed->assign(members.size(), false);
  for (std::size_t i = 0; i < members.size(); ++i) (*indexed)[i] = IsLarge(members[i]);
  for (;;) {
    std::size_t smallest = SIZE_MAX, smallestAt = 0;
    for (std::size_t i = 0; i < members.size(); ++i)
      if ((*indexed)[i] && members[i].bytes.size() < smallest) {
        smallest = members[i].bytes.size();
        smallestAt = i;
      }
    if (smallest == SIZE_MAX) return 0;
    // Every indexed member keeps at least one checkpoint below its end.
    std::size_t widest =
        std::min<std::size_t>((smallest - 1) / SpacingStep * SpacingStep, UINT32_MAX / SpacingStep * SpacingStep);
    // widest is the largest step below the smallest member's size: 20000 bytes give 19999 / 4096 *
    // 4096 = 16384.
    if (IndexSize(members, *indexed, static_cast<std::uint32_t>(widest)) <= ZipMaxComment) {
      // A wider spacing can't enlarge the index, so bisection works. high is at all times a
      // spacing known to fit.
      std::size_t low = ZipCheckpointMinSpacing / SpacingStep, high = widest / SpacingStep;
      while (low < high) {
        std::size_t mid = (low + high) / 2;
        if (IndexSize(members, *indexed, static_cast<std::uint32_t>(mid * SpacingStep)) <= ZipMaxComment)
          high = mid;
        else
          low = mid + 1;
      }
      return static_cast<std::uint32_t>(low * SpacingStep);
    }
    (*indexed)[smallestAt] = false;
  }
}

bool BuildZipArchive(const std::vector<ZipMember>& members, ZipLayout* layout, std::string* error) {
  if (!CheckNames(members, error)) return false;
  if (members.size() > 0xFFFF) {
    *error = "too many members";
    return false;
  }
  std::vector<bool> indexed;
  std::uint32_t spacing = ChooseCheckpointSpacing(members, &indexed);
  ByteWriter w;
  ByteWriter central;
  ByteWriter comment;
  layout->checkpoints = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    Compressed packed;
    if (m.deflated && !Deflate(m.bytes, indexed[i] ? spacing : 0, &packed, error)) return false;
    const std::vector<std::uint8_t>& data = m.deflated ? packed.data : m.bytes;
    auto crc = static_cast<std::uint32_t>(crc32(0, m.bytes.data(), static_cast<uInt>(m.bytes.size())));
    std::size_t offset = w.Size();
    // Checked before the headers are written, because sizes and offsets in them are 32-bit.
    if (m.bytes.size() > UINT32_MAX || offset + data.size() > UINT32_MAX) {
      *error = "archive larger than 4 GB";
      return false;
    }
    const std::string name = StoredName(m.name);
    w.U32(0x04034B50);
    PutHeaderTail(w, m, crc, data.size());
    w.Bytes(name.data(), name.size());
    w.Bytes(data);

    central.U32(0x02014B50);
    central.U16(MadeByDos20);
    PutHeaderTail(central, m, crc, data.size());
    central.U16(0);  // comment
    central.U16(0);  // disk
    central.U16(0);  // internal attributes
    central.U32(0);  // external attributes
    central.U32(static_cast<std::uint32_t>(offset));
    central.Bytes(name.data(), name.size());

    // The index layout must stay in line with IndexSize and the reader. The tag is written once,
    // ahead of the first member that has checkpoints.
    if (!packed.checkpoints.empty()) {
      if (comment.Size() == 0) comment.Bytes("OMZ", 3);
      comment.CText(name);
      for (const Checkpoint& c : packed.checkpoints) {
        comment.U32(c.inputOffset);
        comment.U32(c.outputBase);
        // The waiting byte sits in the low bits and the bit count from bit 16: ABh with 8 bits
        // gives 000800ABh.
        comment.U32(c.bitBuffer | static_cast<std::uint32_t>(c.bitCount) << 16);
        comment.U16(c.windowPosition);
        comment.U16(0);
      }
      comment.U8(0xFF);
      layout->checkpoints += packed.checkpoints.size();
    }
  }
  if (comment.Size() > ZipMaxComment) {
    *error = "checkpoint index too large for the comment";
    return false;
  }
  // Taken before the directory is appended, as the end record must point at its first byte.
  std::size_t centralOffset = w.Size();
  w.Bytes(central.bytes);
  w.U32(0x06054B50);
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<std::uint16_t>(members.size()));
  w.U16(static_cast<std::uint16_t>(members.size()));
  w.U32(static_cast<std::uint32_t>(central.Size()));
  w.U32(static_cast<std::uint32_t>(centralOffset));
  w.U16(static_cast<std::uint16_t>(comment.Size()));
  w.Bytes(comment.bytes);
  layout->bytes = std::move(w.bytes);
  layout->checkpointSpacing = layout->checkpoints ? spacing : 0;
  layout->commentSize = comment.Size();
  return true;
}

bool WriteZipArchive(const std::string& path, const ZipArchive& archive) {
  ZipLayout layout;
  std::string error;
  if (!BuildZipArchive(archive.members, &layout, &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  if (!WriteFileBytes(path, layout.bytes)) return false;
  // A failed check returns false but leaves the written file in place.
  if (!VerifyArchive(path, archive.members, layout, &error)) {
    std::fprintf(stderr, "%s: written, but %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}
