// "system.xm" as the build makes it: its shape, its timing against the show's cue
// table, a second player's view of it, and its levels.
#include "music/song.h"

#include <gtest/gtest.h>

#include "support/run_command.h"
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <set>
#include <string>
#include <vector>

#include "writers/byte_writer.h"

namespace {

// One order position lasts 64 rows x 3 ticks at 146 BPM (2.5 / 146 s per tick),
// in ticks of the show's 60 Hz clock.
constexpr double TicksPerPosition = 64.0 * 3.0 * 2.5 / 146.0 * 60.0;  // 197.26
constexpr int MixRate = 44100;

struct Cue {
  int position, row;
};
const Cue Cues[] = {{5, 0}, {13, 0}, {17, 0}, {29, 0}, {49, 0}, {60, 32}, {68, 32}};

std::vector<std::uint8_t> BuiltModule() {
  std::ifstream in(VYR_BUILD_DIR "/system.xm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShowMusic, BuildWroteTheComposedBytesAndComposingIsRepeatable) {
  std::vector<std::uint8_t> first, second;
  std::string error;
  ASSERT_TRUE(BuildXm(ComposeShowMusic(), first, error)) << error;
  ASSERT_TRUE(BuildXm(ComposeShowMusic(), second, error)) << error;
  EXPECT_TRUE(first == second);
  std::vector<std::uint8_t> built = BuiltModule();
  ASSERT_FALSE(built.empty()) << "no system.xm in " VYR_BUILD_DIR;
  EXPECT_TRUE(built == first);
}

TEST(ShowMusic, ShapeFitsTheShow) {
  openmpt::module mod(BuiltModule());
  EXPECT_GE(mod.get_num_orders(), 72);
  EXPECT_LE(mod.get_num_channels(), 24);
  EXPECT_EQ(mod.get_current_speed(), 3);
  EXPECT_EQ(mod.get_current_tempo(), 146);
  for (int pos = 0; pos < mod.get_num_orders(); ++pos)
    EXPECT_EQ(mod.get_pattern_num_rows(mod.get_order_pattern(pos)), 64) << pos;
  EXPECT_GE(mod.get_pattern_num_rows(mod.get_order_pattern(60)), 33);
  EXPECT_GE(mod.get_pattern_num_rows(mod.get_order_pattern(68)), 33);
  // About four minutes, and it loops back to its start.
  EXPECT_NEAR(mod.get_duration_seconds(), 240.0, 15.0);
  xmp_context ctx = xmp_create_context();
  std::vector<std::uint8_t> bytes = BuiltModule();
  ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  EXPECT_EQ(info.mod->rst, 0);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}

// The tick (of the 60 Hz clock) at which each order position and each cue is first
// reported, playing one tick's worth of sound at a time at `rate` Hz.
struct Arrivals {
  std::vector<long> position;
  std::vector<long> cue;
};

Arrivals PlayInTicks(int rate) {
  openmpt::module mod(BuiltModule());
  const int frames = rate / 60;
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(frames) * 2);
  Arrivals a{std::vector<long>(mod.get_num_orders(), -1), std::vector<long>(std::size(Cues), -1)};
  for (long tick = 0;; ++tick) {
    int order = mod.get_current_order(), row = mod.get_current_row();
    if (order >= 0 && order < static_cast<int>(a.position.size()) && a.position[order] < 0)
      a.position[order] = tick;
    for (std::size_t c = 0; c < std::size(Cues); ++c)
      if (a.cue[c] < 0 && order == Cues[c].position && row >= Cues[c].row) a.cue[c] = tick;
    if (mod.read_interleaved_stereo(rate, frames, buffer.data()) == 0) break;
  }
  return a;
}

void ExpectArrivals(const Arrivals& a, double tolerance) {
  for (std::size_t c = 0; c < std::size(Cues); ++c) {
    double expect = (Cues[c].position + Cues[c].row / 64.0) * TicksPerPosition;
    EXPECT_NEAR(static_cast<double>(a.cue[c]), expect, tolerance)
        << "cue at position " << Cues[c].position << " row " << Cues[c].row;
  }
  for (int pos = 0; pos < static_cast<int>(a.position.size()); ++pos)
    EXPECT_NEAR(static_cast<double>(a.position[pos]), pos * TicksPerPosition, tolerance)
        << "position " << pos;
}

// Played the way the show's clock sees it, one 60 Hz tick of sound at a time, each
// position and cue is reached within a tick of what the tempo predicts. The mixer
// rounds a tracker tick to whole samples, so the grid is checked at 43800 Hz, where
// a tracker tick (750 samples) and a 60 Hz step (730) are both whole.
TEST(ShowMusic, CuePositionsArriveOnTheTempoGrid) { ExpectArrivals(PlayInTicks(43800), 1.0); }

// At the show's 44100 Hz libopenmpt plays a tracker tick as 755 samples instead of
// 755.14, so the song runs 0.02 % fast: 2.5 ticks early by position 68, still well
// inside a frame or two of the pictures.
TEST(ShowMusic, CuePositionsStayOnTheGridAtTheShowsMixRate) { ExpectArrivals(PlayInTicks(MixRate), 3.0); }

TEST(ShowMusic, SecondPlayerAgreesOnLengthAndDuration) {
  std::vector<std::uint8_t> bytes = BuiltModule();
  openmpt::module mod(bytes);
  xmp_context ctx = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  EXPECT_EQ(info.mod->len, mod.get_num_orders());
  EXPECT_EQ(info.mod->chn, mod.get_num_channels());
  ASSERT_GE(info.num_sequences, 1);
  double xmpSeconds = info.seq_data[0].duration / 1000.0;
  EXPECT_NEAR(xmpSeconds, mod.get_duration_seconds(), 0.01 * mod.get_duration_seconds());
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}

// The instruments heard in the rows [from, to) of the song, by name.
std::set<std::string> InstrumentsIn(openmpt::module& mod, int fromPos, int fromRow, int toPos,
                                    int toRow) {
  std::vector<std::string> names = mod.get_instrument_names();
  std::set<std::string> heard;
  for (int at = fromPos * 64 + fromRow; at < toPos * 64 + toRow; ++at) {
    int pattern = mod.get_order_pattern(at / 64);
    for (int ch = 0; ch < mod.get_num_channels(); ++ch) {
      int ins = mod.get_pattern_row_channel_command(pattern, at % 64, ch, openmpt::module::command_instrument);
      if (ins > 0 && ins <= static_cast<int>(names.size())) heard.insert(names[ins - 1]);
    }
  }
  return heard;
}

// The pictures flash and pulse on pattern starts: the logo at positions 1, 3 and 5,
// the portraits every two positions from 7, the picture scene at 13, 15 and 17, the
// title at 53, 55 and 57; every scene change gets one too.
TEST(ShowMusic, CymbalAccentsLandOnTheFlashes) {
  openmpt::module mod(BuiltModule());
  const Cue accents[] = {{1, 0},  {3, 0},  {5, 0},  {7, 0},  {9, 0},  {11, 0}, {13, 0}, {15, 0},
                         {17, 0}, {29, 0}, {49, 0}, {53, 0}, {55, 0}, {57, 0}, {60, 32}, {68, 32}};
  for (const Cue& a : accents) {
    std::set<std::string> heard = InstrumentsIn(mod, a.position, a.row, a.position, a.row + 1);
    EXPECT_TRUE(heard.count("crash")) << "position " << a.position << " row " << a.row;
  }
}

// Where the picture changes the arrangement changes: the instruments of the bar
// after each cue differ from those of the bar before it (cymbal effects aside).
TEST(ShowMusic, SectionsChangeAtEveryCue) {
  openmpt::module mod(BuiltModule());
  auto body = [&](int fromPos, int fromRow, int toPos, int toRow) {
    std::set<std::string> s = InstrumentsIn(mod, fromPos, fromRow, toPos, toRow);
    for (const char* fx : {"crash", "boom", "reverse crash"}) s.erase(fx);
    return s;
  };
  for (const Cue& c : Cues) {
    int at = c.position * 64 + c.row;
    std::set<std::string> before = body((at - 32) / 64, (at - 32) % 64, c.position, c.row);
    std::set<std::string> after = body(c.position, c.row, (at + 32) / 64, (at + 32) % 64);
    EXPECT_NE(before, after) << "position " << c.position;
  }
}

void PutWav(const std::string& path, const std::vector<std::int16_t>& pcm) {
  ByteWriter w;
  auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  w.FixedText("RIFF", 4);
  w.U32(36 + bytes);
  w.FixedText("WAVEfmt ", 8);
  w.U32(16);
  w.U16(1);
  w.U16(2);
  w.U32(MixRate);
  w.U32(MixRate * 4);
  w.U16(4);
  w.U16(16);
  w.FixedText("data", 4);
  w.U32(bytes);
  w.Bytes(pcm.data(), bytes);
  ASSERT_TRUE(WriteFileBytes(path, w.bytes));
}

// Integrated loudness from ffmpeg's EBU R128 meter, or NaN.
double IntegratedLoudness(const std::string& wav) {
  std::string cmd = "ffmpeg -hide_banner -nostats -nostdin -i '" + wav + "' -af ebur128 -f null - 2>&1";
  std::string out = RunCommand(cmd).out;
  std::size_t at = out.rfind("Integrated loudness:");
  if (at == std::string::npos) return NAN;
  at = out.find("I:", at);
  if (at == std::string::npos) return NAN;
  return std::strtod(out.c_str() + at + 2, nullptr);
}

TEST(ShowMusic, LevelsNeitherClipNorFade) {
  openmpt::module mod(BuiltModule());
  std::vector<std::int16_t> pcm;
  std::vector<std::int16_t> block(4096 * 2);
  while (std::size_t n = mod.read_interleaved_stereo(MixRate, 4096, block.data()))
    pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * 2));
  ASSERT_GT(pcm.size(), static_cast<std::size_t>(MixRate) * 2 * 200);

  int peak = 0;
  for (std::int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
  double peakDb = 20.0 * std::log10(peak / 32768.0);
  EXPECT_LE(peakDb, -1.0);
  RecordProperty("peak_dbfs", std::to_string(peakDb));

  std::string wav = (std::filesystem::temp_directory_path() /
                     ("vyr_music_" + std::to_string(getpid()) + ".wav")).string();
  PutWav(wav, pcm);
  double lufs = IntegratedLoudness(wav);
  std::filesystem::remove(wav);
  ASSERT_FALSE(std::isnan(lufs)) << "ffmpeg's ebur128 gave no integrated loudness";
  EXPECT_GE(lufs, -20.0);
  EXPECT_LE(lufs, -12.0);
  RecordProperty("integrated_lufs", std::to_string(lufs));
  std::printf("song %.2f s, peak %.2f dBFS, integrated loudness %.1f LUFS\n",
              pcm.size() / 2.0 / MixRate, peakDb, lufs);
}

}  // namespace
