// "system.xm" as the build makes it: its shape, its timing against the show's cue
// table, a second player's view of it, and its levels.
#include "music/song.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <xmp.h>
#include "models/shot_plans.h"
#include "support/run_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <set>
#include <string>
#include <vector>

#include "writers/byte_writer.h"

namespace {

constexpr int MixRate = 44100;

struct Cue {
  int position, row;
};
const Cue Cues[] = {{5, 0}, {13, 0}, {17, 0}, {29, 0}, {49, 0}, {60, 32}, {68, 32}};

// The frame at which each scene starts in the show: scene 1 at once, the others
// on the frame after their cue row starts (the first frame whose status shows it).
const long SceneStarts[] = {0, 1016, 2595, 3391, 5695, 8191, 9954, 11490};
// The show's last frame: the closing scene ends once it has run more than 600 ticks.
constexpr long ShowEnd = 11490 + 601;

std::vector<std::uint8_t> BuiltModule() {
  std::ifstream in(VYR_BUILD_DIR "/system.xm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built module as libxmp reads it, with the tick (of the song, at tempo 150
// one 60 Hz tick of the show) at which each row of each order position starts.
struct SongClock {
  xmp_context ctx = xmp_create_context();
  xmp_module_info info{};
  bool loaded = false;
  std::vector<std::vector<long>> rowTick;  // [position][row]
  long endTick = 0;

  SongClock() {
    std::vector<std::uint8_t> bytes = BuiltModule();
    loaded = xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) == 0;
    if (!loaded) return;
    xmp_get_module_info(ctx, &info);
    const xmp_module* m = info.mod;
    int speed = m->spd;
    long tick = 0;
    for (int pos = 0; pos < m->len; ++pos) {
      const xmp_pattern* p = m->xxp[m->xxo[pos]];
      rowTick.emplace_back();
      for (int row = 0; row < p->rows; ++row) {
        for (int ch = 0; ch < m->chn; ++ch) {
          const xmp_event& e = Event(pos, row, ch);
          if (e.fxt == 0x0F && e.fxp > 0 && e.fxp < 0x20) speed = e.fxp;
        }
        rowTick.back().push_back(tick);
        tick += speed;
      }
    }
    endTick = tick;
  }
  ~SongClock() {
    if (loaded) xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
  const xmp_event& Event(int pos, int row, int ch) const {
    const xmp_module* m = info.mod;
    return m->xxt[m->xxp[m->xxo[pos]]->index[ch]]->event[row];
  }
  int Instrument(const std::string& name) const {
    for (int i = 0; i < info.mod->ins; ++i)
      if (name == info.mod->xxi[i].name) return i + 1;
    return -1;
  }
  // The instruments struck on the row that starts at `tick`, by number.
  std::set<int> StruckAt(long tick) const {
    std::set<int> struck;
    for (std::size_t pos = 0; pos < rowTick.size(); ++pos)
      for (std::size_t row = 0; row < rowTick[pos].size(); ++row)
        if (rowTick[pos][row] == tick)
          for (int ch = 0; ch < info.mod->chn; ++ch) {
            const xmp_event& e = Event(static_cast<int>(pos), static_cast<int>(row), ch);
            if (e.ins && e.note > 0 && e.note < XMP_KEY_OFF) struck.insert(e.ins);
          }
    return struck;
  }
};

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
  EXPECT_EQ(mod.get_num_orders(), SongPositions);
  // Channels beyond the 24 that the closing scene fades carry the outro.
  EXPECT_GT(mod.get_num_channels(), 24);
  EXPECT_LE(mod.get_num_channels(), 32);
  EXPECT_EQ(mod.get_current_speed(), 3);
  EXPECT_EQ(mod.get_current_tempo(), 150);
  EXPECT_GE(mod.get_pattern_num_rows(mod.get_order_pattern(60)), 33);
  EXPECT_GE(mod.get_pattern_num_rows(mod.get_order_pattern(68)), 33);
  // The song plays to the show's end and a little past it, then loops to its start.
  EXPECT_GE(mod.get_duration_seconds(), ShowEnd / 60.0);
  EXPECT_LE(mod.get_duration_seconds(), ShowEnd / 60.0 + 3.0);
  SongClock clock;
  ASSERT_TRUE(clock.loaded);
  EXPECT_EQ(clock.info.mod->rst, 0);
}

// Counted from the module's order list, rows and speed commands: each cue row
// starts one tick before the frame its scene starts on, every scene runs long
// enough for its course to be seen whole, the logo and the picture switch
// within half a second of their white, the landscape lasts at most 45 s and
// the whole show at most 3:30.
TEST(ShowMusic, CueRowsStartTheScenesOnTheirFrames) {
  SongClock clock;
  ASSERT_TRUE(clock.loaded);
  ASSERT_EQ(clock.info.mod->bpm, 150);  // a tracker tick is a tick of the show
  for (std::size_t c = 0; c < std::size(Cues); ++c)
    EXPECT_EQ(clock.rowTick[Cues[c].position][Cues[c].row] + 1, SceneStarts[c + 1])
        << "cue at position " << Cues[c].position << " row " << Cues[c].row;
  EXPECT_GE(clock.endTick, ShowEnd + 1);

  const struct {
    int scene;
    long least, most;  // its last fixed event and a moment of white or calm after it
  } courses[] = {{1, 1000, 1030}, {2, 1560, 1600}, {3, 780, 810}, {5, 2304, 2700}, {6, 1710, 1800}};
  for (auto [scene, least, most] : courses) {
    EXPECT_GE(SceneStarts[scene] - SceneStarts[scene - 1], least) << "scene " << scene;
    EXPECT_LE(SceneStarts[scene] - SceneStarts[scene - 1], most) << "scene " << scene;
  }
  EXPECT_LE(ShowEnd + 1, 210 * 60);
}

// Every moment the picture fixes starts a row on which kick, boom and crash strike
// together: the switches, the logo's flashes, the portraits' entries, the
// picture's and the title's flashes, and the 3D scenes' cuts.
TEST(ShowMusic, EveryFixedEventLandsOnAHit) {
  SongClock clock;
  ASSERT_TRUE(clock.loaded);
  const int kick = clock.Instrument("kick"), boom = clock.Instrument("boom"), crash = clock.Instrument("crash");
  ASSERT_GT(kick, 0);
  ASSERT_GT(boom, 0);
  ASSERT_GT(crash, 0);
  const struct {
    int scene;
    std::vector<long> ticks;
  } events[] = {{1, {200, 590, 1000}},
                {2, {0, 251, 651, 1051}},
                {3, {0, 400, 780}},
                {4, {0}},
                {5, {0}},
                {6, {0, 781, 1176, 1571}},
                {7, {0}},
                {8, {0}}};
  for (const auto& e : events)
    for (long t : e.ticks) {
      std::set<int> struck = clock.StruckAt(SceneStarts[e.scene - 1] + t);
      EXPECT_TRUE(struck.count(kick) && struck.count(boom) && struck.count(crash))
          << "scene " << e.scene << " tick " << t;
    }
  // The 3D scenes cut to a new view by their shot plans, in bars (96 ticks):
  // each cut is a hit.
  const struct {
    int scene;
    std::vector<int> bars;
  } plans[] = {{4, {MushroomShotBars.begin(), MushroomShotBars.end()}},
               {5, {LandscapeShotBars.begin(), LandscapeShotBars.end()}},
               {7, {GreetingsShotBars.begin(), GreetingsShotBars.end()}}};
  for (const auto& p : plans) {
    long t = 0;
    for (std::size_t j = 0; j + 1 < p.bars.size(); ++j) {
      t += 96L * p.bars[j];
      std::set<int> struck = clock.StruckAt(SceneStarts[p.scene - 1] + t);
      EXPECT_TRUE(struck.count(kick) && struck.count(boom) && struck.count(crash))
          << "scene " << p.scene << " cut at " << t;
    }
  }
}

// The tick of the 60 Hz clock at which each order position and each cue is first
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
    if (order >= 0 && order < static_cast<int>(a.position.size()) && a.position[order] < 0) a.position[order] = tick;
    for (std::size_t c = 0; c < std::size(Cues); ++c)
      if (a.cue[c] < 0 && order == Cues[c].position && row >= Cues[c].row) a.cue[c] = tick;
    if (mod.read_interleaved_stereo(rate, frames, buffer.data()) == 0) break;
  }
  return a;
}

// Played the way the show's clock sees it, one 60 Hz tick of sound at a time,
// every position is reported on the frame after its first row starts and every
// cue on its scene's frame, at any rate that holds whole samples per tick.
TEST(ShowMusic, CuesArriveOnTheirFramesWhenPlayedTickByTick) {
  SongClock clock;
  ASSERT_TRUE(clock.loaded);
  for (int rate : {MixRate, 48000}) {
    Arrivals a = PlayInTicks(rate);
    for (std::size_t c = 0; c < std::size(Cues); ++c)
      EXPECT_EQ(a.cue[c], SceneStarts[c + 1]) << rate << " Hz, cue at position " << Cues[c].position;
    for (int pos = 1; pos < static_cast<int>(a.position.size()); ++pos)
      EXPECT_EQ(a.position[pos], clock.rowTick[pos][0] + 1) << rate << " Hz, position " << pos;
  }
}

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

// The song's rows in playing order, as (pattern, row).
std::vector<std::pair<int, int>> SongRows(openmpt::module& mod) {
  std::vector<std::pair<int, int>> rows;
  for (int pos = 0; pos < mod.get_num_orders(); ++pos) {
    int pattern = mod.get_order_pattern(pos);
    for (int row = 0; row < mod.get_pattern_num_rows(pattern); ++row) rows.emplace_back(pattern, row);
  }
  return rows;
}

// Where the picture changes the arrangement changes: the instruments of the bar
// after each cue differ from those of the bar before it (cymbal effects aside).
TEST(ShowMusic, SectionsChangeAtEveryCue) {
  openmpt::module mod(BuiltModule());
  const std::vector<std::string> names = mod.get_instrument_names();
  const std::vector<std::pair<int, int>> rows = SongRows(mod);
  auto body = [&](std::size_t from, std::size_t to) {
    std::set<std::string> heard;
    for (std::size_t at = from; at < to && at < rows.size(); ++at)
      for (int ch = 0; ch < mod.get_num_channels(); ++ch) {
        int ins = mod.get_pattern_row_channel_command(rows[at].first, rows[at].second, ch,
                                                      openmpt::module::command_instrument);
        if (ins > 0 && ins <= static_cast<int>(names.size())) heard.insert(names[ins - 1]);
      }
    for (const char* fx : {"crash", "crash wide", "boom", "reverse crash"}) heard.erase(fx);
    return heard;
  };
  for (const Cue& c : Cues) {
    std::size_t at = 0;
    for (int pos = 0; pos < c.position; ++pos) at += mod.get_pattern_num_rows(mod.get_order_pattern(pos));
    at += c.row;
    EXPECT_NE(body(at - 32, at), body(at, at + 33)) << "position " << c.position;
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

  std::string wav =
      (std::filesystem::temp_directory_path() / ("vyr_music_" + std::to_string(getpid()) + ".wav")).string();
  PutWav(wav, pcm);
  double lufs = IntegratedLoudness(wav);
  std::filesystem::remove(wav);
  ASSERT_FALSE(std::isnan(lufs)) << "ffmpeg's ebur128 gave no integrated loudness";
  EXPECT_GE(lufs, -18.0);
  EXPECT_LE(lufs, -14.0);
  RecordProperty("integrated_lufs", std::to_string(lufs));
  std::printf("song %.2f s, peak %.2f dBFS, integrated loudness %.1f LUFS\n", pcm.size() / 2.0 / MixRate, peakDb, lufs);
}

// The closing scene fades channels 0 to 23 with its picture; what plays above
// them goes on after the fade and dies away inside the show: the last quarter
// second stays below -50 dBFS, and no more than the last second does.
TEST(ShowMusic, TheOutroEndsInsideTheShow) {
  std::vector<std::uint8_t> bytes = BuiltModule();
  openmpt::module_ext mod(bytes);
  auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
  ASSERT_NE(interactive, nullptr);
  const int frames = MixRate / 60;
  std::vector<std::int16_t> tick(static_cast<std::size_t>(frames) * 2);
  const double endLevel = 32768.0 * std::pow(10.0, -50.0 / 20.0);
  double afterFade = 0;
  long lastLoud = -1;  // the last frame with a sample at or above -50 dBFS
  for (long frame = 0; frame <= ShowEnd; ++frame) {
    if (frame == SceneStarts[7])
      for (int ch = 0; ch < 24; ++ch) interactive->set_channel_mute_status(ch, true);
    ASSERT_EQ(mod.read_interleaved_stereo(MixRate, frames, tick.data()), static_cast<std::size_t>(frames));
    if (frame < SceneStarts[7]) continue;
    for (std::int16_t v : tick) {
      if (frame >= SceneStarts[7] + 255) afterFade += static_cast<double>(v) * v;
      if (std::abs(v) >= endLevel) lastLoud = frame;
    }
  }
  const long fadeFrames = ShowEnd + 1 - (SceneStarts[7] + 255);
  double rmsDb = 10.0 * std::log10(afterFade / (static_cast<double>(fadeFrames) * frames * 2) / (32768.0 * 32768.0));
  EXPECT_GT(rmsDb, -45.0);
  EXPECT_LT(lastLoud, ShowEnd + 1 - 15);  // the last 0.25 s below -50 dBFS
  EXPECT_GE(lastLoud, ShowEnd + 1 - 60);  // for no more than the last second
  RecordProperty("outro_after_fade_dbfs", std::to_string(rmsDb));
  RecordProperty("outro_last_loud_frame", std::to_string(lastLoud));
}

}  // namespace
