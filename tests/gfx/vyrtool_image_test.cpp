// vyrtool image: the show's pictures decoded to PNG, and the requests it refuses.
#include <gtest/gtest.h>

#include "support/run_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx_test_support.h"
#include "writers/pcx_writer.h"
#include "writers/rle16_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string Tool = std::string(VYR_BUILD_DIR) + "/vyrtool";

// Gives the exit code only and drops the messages; tests that read messages call RunCommand
// themselves. In a chain joined by && the redirection covers just the last command.
int RunShell(const std::string& command) { return RunCommand(command + " 2>/dev/null").code; }

bool HaveConvert() { return ProgramAvailable("convert"); }

// A file that cannot be opened reads as empty instead of failing, so callers check a size or an
// exit code before they trust a comparison.
Bytes ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The PNG's pixels as 8-bit RGB triples, read back by ImageMagick.
Bytes PngPixels(const std::string& png) {
  std::string rgb = png + ".rgb";
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be used
  // in a function that returns one.
  EXPECT_EQ(RunShell("convert '" + png + "' -depth 8 rgb:'" + rgb + "'"), 0);
  return ReadAll(rgb);
}

// What the show makes of an 8-bit colour component: 6 bits in the palette, 5 in
// red and blue; the PNG widens it back by repeating the top bits.
std::uint8_t Shown(std::uint8_t component, bool greenChannel) {
  // Example: 128 becomes 32 in six bits. Green widens to 128 | 2 = 130; red and blue first drop to
  // 16 and widen to 128 | 4 = 132. 255 comes back as 255 and 0 as 0 in every channel.
  std::uint32_t c = component >> 2;
  if (greenChannel) return static_cast<std::uint8_t>(c << 2 | c >> 4);
  c >>= 1;
  return static_cast<std::uint8_t>(c << 3 | c >> 2);
}

TEST(VyrtoolImage, ShowsAPcxMadeByImageMagickInItsOwnColours) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // 8 x 2 pixels, eight colours, each its own.
  const Bytes rgb = {255, 0,  0,   0,   255, 0, 0, 0,   255, 255, 255, 255, 16, 32,  48,  128,
                     64,  32, 252, 252, 252, 0, 0, 0,   0,   0,   255, 0,   0,  255, 16,  32,
                     48,  16, 32,  48,  255, 0, 0, 255, 255, 255, 128, 64,  32, 0,   255, 0};
  // The empty file only reserves a unique name; the block below fills it.
  std::string ppm = WriteTempFile({}, ".ppm");
  {
    // The inner scope closes the stream, which flushes it, before convert opens the file.
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n8 2\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  std::string pcx = ppm + ".pcx", png = ppm + ".png";
  ASSERT_EQ(RunShell("convert '" + ppm + "' -type Palette '" + pcx + "'"), 0);
  Bytes file = ReadAll(pcx);
  // A 256-colour PCX has a 128-byte header and ends in a marker byte and 768 palette bytes, 897 in
  // all, so a longer file has some picture data as well.
  ASSERT_GT(file.size(), 897u);
  // Byte 3 is the bits per pixel and byte 65 the number of planes. Checking both here keeps a
  // different kind of PCX from convert from looking like a decoding error in the tool.
  ASSERT_EQ(file[3], 8) << "ImageMagick wrote a PCX that is not 256-colour";
  ASSERT_EQ(file[65], 1);

  ASSERT_EQ(RunShell("'" + Tool + "' image '" + pcx + "' --size 8x2 -o '" + png + "'"), 0);
  Bytes shown = PngPixels(png);
  ASSERT_EQ(shown.size(), rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i)
    EXPECT_EQ(shown[i], Shown(rgb[i], i % 3 == 1)) << "pixel " << i / 3 << " channel " << i % 3;
}

TEST(VyrtoolImage, ShowsARunLengthPictureAsItsPixels) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // Three equal pixels at the end give the encoder a run, after five that differ from their
  // neighbours.
  std::vector<std::uint16_t> pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410, 0x8410, 0x8410};
  // The upper-case suffix is deliberate coverage: the tool must know the format by it just as it
  // does by .dvk in the other tests.
  std::string dvk = WriteTempFile(EncodeRle16(pixels.data(), 4, 2), ".DVK");
  std::string png = dvk + ".png";
  ASSERT_EQ(RunShell("'" + Tool + "' image '" + dvk + "' --size 4x2 -o '" + png + "'"), 0);
  // 0x8410 is red 16, green 32 and blue 16, which widen to 132, 130 and 132 by the rule in Shown.
  const Bytes expected = {255, 0, 0, 0,   255, 0,   0,   0,   255, 255, 255, 255,
                          0,   0, 0, 132, 130, 132, 132, 130, 132, 132, 130, 132};
  EXPECT_EQ(PngPixels(png), expected);
}

TEST(VyrtoolImage, RefusesBadRequests) {
  std::string dvk = WriteTempFile(Bytes(40, 0), ".dvk");
  std::string out = dvk + ".png";
  struct Case {
    std::string args;
    int exitCode;
  };
  // Exit code 2 stands for a request that is wrong in itself, such as a missing or malformed size,
  // and 1 for a well-formed request whose files cannot be used.
  const Case cases[] = {
      {"image '" + dvk + "' -o '" + out + "'", 2},                        // no size
      {"image '" + dvk + "' --size 0x4 -o '" + out + "'", 2},             // empty
      {"image '" + dvk + "' --size 4by4 -o '" + out + "'", 2},            // not WxH
      {"image '" + dvk + ".txt' --size 4x4 -o '" + out + "'", 1},         // not a picture
      {"image '" + dvk + "x.dvk' --size 4x4 -o '" + out + "'", 1},        // missing
      {"image '" + dvk + "' --size 4x4 -o /nonexistent/dir/out.png", 1},  // cannot write
  };
  for (const Case& c : cases) EXPECT_EQ(RunShell("'" + Tool + "' " + c.args), c.exitCode) << c.args;
}

// The loaders see at most the 512000 bytes a memory stream holds, and decode
// as many pixels as the data gives: the tool says when that is not the size
// asked for.
TEST(VyrtoolImage, SaysWhenThePictureDataDoesNotFitTheSize) {
  std::vector<std::uint16_t> pixels(16, 0x1234);
  std::vector<std::uint8_t> indices(16, 7), palette(768, 0);
  const std::string dvk = WriteTempFile(EncodeRle16(pixels.data(), 4, 4), ".dvk");
  const std::string pcx = WriteTempFile(EncodePcx(indices.data(), 4, 4, palette.data()), ".pcx");
  Bytes huge = EncodeRle16(pixels.data(), 4, 4);
  // A valid 4 x 4 picture padded with zeros to one byte over the limit, so its length is what sets
  // it apart from the first case, which succeeds.
  huge.resize(512001, 0);
  const std::string big = WriteTempFile(huge, ".dvk");
  // Both formats hold 16 pixels. 4x5 and 5x4 ask for 20, so the data is short; 3x5 asks for 15 and
  // 2x2 for 4, so data is left over.
  const struct {
    std::string file, size;
    int exitCode;
    const char* message;
  } cases[] = {
      {dvk, "4x4", 0, ""},
      {pcx, "4x4", 0, ""},
      {dvk, "4x5", 1, "short: 16 of 20 pixels"},
      {pcx, "5x4", 1, "short: 16 of 20 pixels"},
      {dvk, "3x5", 1, "more picture data than 3x5"},
      {pcx, "2x2", 1, "more picture data than 2x2"},
      {big, "4x4", 1, "512001 bytes: more than the 512000"},
  };
  for (const auto& c : cases) {
    const std::string png = c.file + ".png", err = c.file + ".err";
    // RunShell would throw the messages away, so the command is run directly with its error output
    // sent to a file beside the picture.
    CommandResult r =
        RunCommand("'" + Tool + "' image '" + c.file + "' --size " + c.size + " -o '" + png + "' 2>'" + err + "'");
    EXPECT_EQ(r.code, c.exitCode) << c.file << " " << c.size;
    const std::string said = FileBytes(err);
    if (*c.message)
      EXPECT_NE(said.find(c.message), std::string::npos) << c.size << ": " << said;
    else
      EXPECT_EQ(said, "") << c.size;
  }
}

// With --archive the picture is the member: a plain file of the member's name
// in the current folder is not read.
TEST(VyrtoolImage, ReadsTheMemberNotAPlainFileOfTheSameName) {
  std::vector<std::uint16_t> member = {0xF800, 0x07E0, 0x001F, 0xFFFF}, decoy = {0x1111, 0x2222, 0x3333, 0x4444};
  const Bytes memberFile = EncodeRle16(member.data(), 2, 2);
  const std::string folder = WriteTempFile({}, ".dir");
  // WriteTempFile makes a plain file; it is removed so that its unique name can be used for a
  // folder.
  std::remove(folder.c_str());
  ASSERT_EQ(RunShell("mkdir -p '" + folder + "/pics'"), 0);
  const std::string same = folder + "/same.dvk";
  {
    // The unnamed stream is destroyed at the end of the statement, so the file is complete before
    // any command reads it.
    std::ofstream(same, std::ios::binary)
        .write(reinterpret_cast<const char*>(memberFile.data()), static_cast<std::streamsize>(memberFile.size()));
    const Bytes d = EncodeRle16(decoy.data(), 2, 2);
    std::ofstream(folder + "/pics/p.dvk", std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  }
  // Packing from inside the in folder stores the member as pics/p.dvk, the very path of the decoy
  // as seen from the outer folder. Both names must stay equal, or the test no longer tells the two
  // sources apart.
  ASSERT_EQ(RunShell("cd '" + folder +
                     "' && mkdir -p in/pics && cp same.dvk in/pics/p.dvk && cd in && "
                     "'" +
                     Tool + "' pack ../a.zip pics/p.dvk"),
            0);
  const std::string cd = "cd '" + folder + "' && '" + Tool + "' image ";
  ASSERT_EQ(RunShell(cd + "pics/p.dvk --archive a.zip --size 2x2 -o member.png"), 0);
  ASSERT_EQ(RunShell(cd + "same.dvk --size 2x2 -o same.png"), 0);
  // Without --archive the same name reads the decoy, which proves that the plain file was there to
  // be picked up by mistake.
  ASSERT_EQ(RunShell(cd + "pics/p.dvk --size 2x2 -o decoy.png"), 0);
  EXPECT_EQ(ReadAll(folder + "/member.png"), ReadAll(folder + "/same.png"));
  EXPECT_NE(ReadAll(folder + "/member.png"), ReadAll(folder + "/decoy.png"));
  // Clean-up only, so its result is ignored; a failed ASSERT above returns early and leaves the
  // folder behind.
  RunShell("rm -r '" + folder + "'");
}

// The show's own pictures need no --size: each decodes to exactly its size.
TEST(VyrtoolImage, KnowsTheSizesOfTheShowsPictures) {
  const std::string out = WriteTempFile({}, ".png");
  for (const char* name : {"all/up.dvk", "qorb/qorb.dvk", "credz/mask.pcx", "credz/drav.pcx", "credz/lumo.dvk",
                           "title/vyr.pcx", "land/land7.pcx"}) {
    const std::string err = out + ".err";
    CommandResult r = RunCommand("'" + Tool + "' image " + name + " --archive " VYR_BUILD_DIR "/vyr.dat -o '" + out +
                                 "' 2>'" + err + "'");
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_EQ(FileBytes(err), "") << name;
  }
  // A run-length picture whose name the tool does not know still needs --size, and gets the same
  // exit code 2 as the request without a size in RefusesBadRequests.
  EXPECT_EQ(RunShell("'" + Tool + "' image other.dvk --archive " VYR_BUILD_DIR "/vyr.dat -o '" + out + "'"), 2);
}

}  // namespace

namespace {

// A PCX's own header gives its size; --square makes an icon of the picture's
// middle; an option without its value is named as missing.
TEST(VyrtoolImage, APcxGivesItsOwnSizeAndSquareMakesAnIcon) {
  const std::string dir = WriteTempFile({}, ".d");
  // The member is written out under a new name, so the size found below has to come from the
  // file's header and not from the tool's knowledge of the show's names.
  RunShell("rm -f '" + dir + "'; mkdir -p '" + dir + "' && cd '" + dir + "' && '" + Tool +
           "' cat " VYR_BUILD_DIR "/vyr.dat credz/drav.pcx >drav-copy.pcx");
  const std::string png = dir + "/out.png";
  EXPECT_EQ(RunShell("cd '" + dir + "' && '" + Tool + "' image drav-copy.pcx -o '" + png + "'"), 0);
  const std::string picture = FileBytes(png);
  ASSERT_GT(picture.size(), 24u);
  // Reads four bytes, highest first. Each goes through uint8_t because char may be signed: the
  // width 230 is the byte 0xE6, which would otherwise extend to 0xFFFFFFE6 and spoil the higher
  // bytes.
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(picture[at])) << 24 | std::uint32_t(std::uint8_t(picture[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(picture[at + 2])) << 8 | std::uint8_t(picture[at + 3]);
  };
  // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
  // so the width is at byte 16 and the height at byte 20. That is why more than 24 bytes are
  // required first.
  EXPECT_EQ(be32(16), 230u);  // the IHDR's width and height
  EXPECT_EQ(be32(20), 127u);
  EXPECT_EQ(
      RunShell("'" + Tool + "' image title/vyr.pcx --archive " VYR_BUILD_DIR "/vyr.dat --square 64 -o '" + png + "'"),
      0);
  const std::string icon = FileBytes(png);
  ASSERT_GT(icon.size(), 24u);
  // The length 8 is passed because the text contains zero bytes; without it the string would end
  // at the first one. 0x40 is 64, for both sides of the icon.
  EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x40", 8));
  // The shell takes 2>&1 for itself, so --archive really is the last argument, and the error
  // message arrives in r.out.
  CommandResult r = RunCommand("'" + Tool + "' image title/vyr.pcx --archive 2>&1");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.starts_with("vyrtool image: --archive needs a value\n")) << r.out;
  r = RunCommand("'" + Tool + "' model land/land.3ds --archive 2>&1");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.starts_with("vyrtool model: --archive needs a value\n")) << r.out;
  RunShell("rm -rf '" + dir + "'");
}

}  // namespace
