// vyrtool capture: the show as a video file, frame-exact: 60 frames a second,
// each frame one tick of the show and 735 samples of its music.
//
// Every file is made under a temporary name of its own (mkstemp) in the
// folder of the file it becomes, and renamed into place only when complete:
// a failure, ffmpeg's or ours, or an interrupt leaves no temporary file and no
// half-written output, and never touches a file the user did not name. The
// picture goes to ffmpeg through a pipe and the sound to disk as it is made,
// so memory stays the same however long the run.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/frame_clock.h"
#include "commands.h"
#include "driver/demo.h"
#include "driver/exit_report.h"
#include "driver/transport.h"
#include "files/png_file.h"
#include "files/terminal_signals.h"
#include "host/host.h"
#include "offline_show.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int ScreenW = 640, ScreenH = 480;
constexpr int BandW = 640, BandH = 360, BandTop = (ScreenH - BandH) / 2;
constexpr int MaxBandScale = 8;

volatile std::sig_atomic_t Interrupted = 0;
void OnInterrupt(int signal) { Interrupted = signal; }

enum class Format { Mp4, Mkv, Webm, Gif };

struct FormatInfo {
  const char* extension;
  Format format;
  const char* muxer;  // ffmpeg's name of the container
};
constexpr FormatInfo Formats[] = {{".mp4", Format::Mp4, "mp4"},
                                  {".mkv", Format::Mkv, "matroska"},
                                  {".webm", Format::Webm, "webm"},
                                  {".gif", Format::Gif, "gif"}};

// The picture written: the whole screen, or the band scaled by a whole number.
struct OutputSize {
  int width = ScreenW, height = ScreenH;
  int bandScale = 0;  // 0: the whole 640 x 480 screen
};

bool ParseOutputSize(const std::string& text, OutputSize& size) {
  const std::size_t x = text.find_first_of("xX");
  long long w, h;
  if (x == std::string::npos || !ParseWholeNumber(text.substr(0, x), 1, 100000, w) ||
      !ParseWholeNumber(text.substr(x + 1), 1, 100000, h))
    return false;
  if (w == ScreenW && h == ScreenH) {
    size = OutputSize{};
    return true;
  }
  if (w % BandW || w / BandW > MaxBandScale || w * BandH != h * BandW) return false;
  size.bandScale = static_cast<int>(w / BandW);
  size.width = static_cast<int>(w);
  size.height = static_cast<int>(h);
  return true;
}

// The band of the shown page, each pixel repeated scale times across and down.
void ScaleBand(const std::uint16_t* page, int scale, std::vector<std::uint16_t>& out) {
  const std::size_t width = std::size_t{BandW} * scale;
  out.resize(width * BandH * scale);
  std::uint16_t* to = out.data();
  for (int y = 0; y < BandH; ++y) {
    const std::uint16_t* row = page + std::size_t(BandTop + y) * ScreenW;
    std::uint16_t* first = to;
    for (int x = 0; x < BandW; ++x)
      for (int k = 0; k < scale; ++k) *to++ = row[x];
    for (int k = 1; k < scale; ++k, to += width) std::memcpy(to, first, width * 2);
  }
}

// The picture as 4:2:0 YUV (BT.601, limited range) for the H.264 and VP9
// encoders. Converting here, by table, keeps the work off ffmpeg's generic
// RGB565 path, which costs more than the fastest encoding, and runs it beside
// the encoder instead of before it.
class YuvConverter {
 public:
  YuvConverter() : luma_(65536), blue_(65536), red_(65536) {
    for (std::uint32_t p = 0; p < 65536; ++p) {
      const std::int32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
      const std::int32_t r = r5 << 3 | r5 >> 2, g = g6 << 2 | g6 >> 4, b = b5 << 3 | b5 >> 2;
      luma_[p] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      blue_[p] = -38 * r - 74 * g + 112 * b;
      red_[p] = 112 * r - 94 * g - 18 * b;
    }
  }
  // width and height even; out holds the Y plane, then U, then V.
  void Convert(const std::uint16_t* pixels, int width, int height, std::vector<std::uint8_t>& out) const {
    const std::size_t area = std::size_t(width) * height;
    out.resize(area + area / 2);
    std::uint8_t* y = out.data();
    std::uint8_t* u = y + area;
    std::uint8_t* v = u + area / 4;
    for (std::size_t i = 0; i < area; ++i) y[i] = luma_[pixels[i]];
    for (int row = 0; row < height; row += 2) {
      const std::uint16_t* a = pixels + std::size_t(row) * width;
      const std::uint16_t* b = a + width;
      for (int x = 0; x < width; x += 2) {
        // The mean of the 2 x 2 block, rounded: a sum of four, scaled by 1/1024.
        *u++ = static_cast<std::uint8_t>(((blue_[a[x]] + blue_[a[x + 1]] + blue_[b[x]] + blue_[b[x + 1]] + 512) >> 10) +
                                         128);
        *v++ =
            static_cast<std::uint8_t>(((red_[a[x]] + red_[a[x + 1]] + red_[b[x]] + red_[b[x + 1]] + 512) >> 10) + 128);
      }
    }
  }

 private:
  std::vector<std::uint8_t> luma_;
  std::vector<std::int32_t> blue_, red_;
};

// The files this run makes under temporary names; whatever is still listed
// at the end is removed.
class TempFiles {
 public:
  ~TempFiles() { RemoveAll(); }
  // A new empty file in the folder, or false with errno set.
  bool Make(const fs::path& folder, const std::string& base, std::string* path) {
    std::string name = (folder / ("." + base + ".XXXXXX")).string();
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    paths_.push_back(name);
    *path = name;
    return true;
  }
  // Renames the temporary file to its final name, with the mode a new file
  // gets; it is then no longer removed.
  bool Keep(const std::string& path, const fs::path& target) {
    const mode_t mask = umask(0);
    umask(mask);
    if (chmod(path.c_str(), 0666 & ~mask) != 0 || std::rename(path.c_str(), target.c_str()) != 0) return false;
    Forget(path);
    return true;
  }
  void Remove(const std::string& path) {
    std::remove(path.c_str());
    Forget(path);
  }
  void RemoveAll() {
    for (const std::string& p : paths_) std::remove(p.c_str());
    paths_.clear();
  }

 private:
  void Forget(const std::string& path) {
    for (std::size_t i = 0; i < paths_.size(); ++i)
      if (paths_[i] == path) paths_.erase(paths_.begin() + static_cast<long>(i));
  }
  std::vector<std::string> paths_;
};

bool ProgramOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (access(((dir.empty() ? "." : dir) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Runs ffmpeg with the arguments (no shell) in a process group of its own, so
// that an interrupt reaches vyrtool alone and vyrtool ends it in order. With
// stdinFd, its standard input is a pipe returned there.
bool SpawnFfmpeg(const std::vector<std::string>& args, pid_t& pid, int* stdinFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ffmpeg"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  if (stdinFd) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  const int rc = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (stdinFd) {
    close(pipeFds[0]);
    if (rc != 0)
      close(pipeFds[1]);
    else
      *stdinFd = pipeFds[1];
    // Room for a whole frame, so that drawing the next overlaps encoding this
    // one; not blocking, so that an ffmpeg that stops reading cannot hold
    // vyrtool past an interrupt (WriteAll waits in poll instead).
    if (rc == 0) {
      fcntl(*stdinFd, F_SETPIPE_SZ, 1 << 20);
      fcntl(*stdinFd, F_SETFL, O_NONBLOCK);
    }
  }
  return rc == 0;
}

// How long ffmpeg has to end after SIGTERM before it is killed.
constexpr auto FfmpegGrace = std::chrono::seconds(3);

// Waits for ffmpeg; an interrupt before or meanwhile ends it, by SIGTERM and,
// when it is still there after the grace time, SIGKILL (its process group: a
// wrapper's children too). Its exit status, or -1 when it did not exit by
// itself.
int WaitFfmpeg(pid_t pid) {
  int status = 0;
  bool stopped = false, killed = false;
  auto stoppedAt = std::chrono::steady_clock::now();
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (Interrupted && !stopped) {
      kill(-pid, SIGTERM);
      stopped = true;
      stoppedAt = std::chrono::steady_clock::now();
    }
    if (stopped && !killed && std::chrono::steady_clock::now() - stoppedAt > FfmpegGrace) {
      kill(-pid, SIGKILL);
      killed = true;
    }
    poll(nullptr, 0, 20);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What ffmpeg's exit status says went wrong; "" for 0.
std::string FfmpegFailure(int status) {
  if (status == 0) return "";
  if (status < 0) return "ffmpeg ended without an exit status (killed)";
  return "ffmpeg failed (exit status " + std::to_string(status) + ")";
}

// An ffmpeg that says it succeeded must have written its file.
std::string FfmpegOutputFailure(const std::string& output) {
  std::error_code ec;
  return fs::file_size(output, ec) > 0 && !ec ? "" : "ffmpeg ended (exit status 0) without writing its file";
}

// Runs ffmpeg to its end; "" when it succeeded and wrote output, otherwise why not.
std::string RunFfmpeg(const std::vector<std::string>& args, const std::string& output) {
  pid_t pid;
  if (!SpawnFfmpeg(args, pid, nullptr)) return "ffmpeg cannot be started";
  const std::string why = FfmpegFailure(WaitFfmpeg(pid));
  return why.empty() ? FfmpegOutputFailure(output) : why;
}

// All of the bytes to a pipe that does not block; false when the reader has
// gone, or at an interrupt (seen within a tenth of a second however the
// reader behaves).
bool WriteAll(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    if (Interrupted) return false;
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A 16-bit stereo 44.1 kHz WAV file written as the sound comes; the sizes in
// its header are filled in at the end.
class WavWriter {
 public:
  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    return file_ && Header();
  }
  bool Append(const std::vector<std::int16_t>& samples) {
    // Little-endian, one write a frame.
    bytesOut_.resize(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto v = static_cast<std::uint16_t>(samples[i]);
      bytesOut_[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
      bytesOut_[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    bytes_ += static_cast<std::uint32_t>(bytesOut_.size());
    return std::fwrite(bytesOut_.data(), 1, bytesOut_.size(), file_) == bytesOut_.size();
  }
  bool Close() {
    if (!file_) return false;
    const bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && Header();
    return (std::fclose(file_) == 0) & ok;
  }

 private:
  bool Header() {
    std::uint8_t h[44];
    auto u32 = [&h](int at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto u16 = [&h](int at, std::uint32_t v) {
      h[at] = static_cast<std::uint8_t>(v);
      h[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    u32(4, 36 + bytes_);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);  // PCM
    u16(22, 2);  // stereo
    u32(24, 44100);
    u32(28, 44100 * 4);
    u16(32, 4);
    u16(34, 16);
    std::memcpy(h + 36, "data", 4);
    u32(40, bytes_);
    return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
  }
  std::FILE* file_ = nullptr;
  std::uint32_t bytes_ = 0;
  std::vector<std::uint8_t> bytesOut_;
};

// The encoder of the picture, fed raw frames through a pipe. The GIF's frames
// are first kept losslessly, for its palette.
std::vector<std::string> EncoderArguments(Format format, const OutputSize& size, const std::string& file) {
  std::vector<std::string> args = {"-nostdin",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "rawvideo",
                                   "-pixel_format",
                                   format == Format::Gif ? "rgb565le" : "yuv420p",
                                   "-video_size",
                                   std::to_string(size.width) + "x" + std::to_string(size.height),
                                   "-framerate",
                                   "60",
                                   "-i",
                                   "pipe:0"};
  switch (format) {
    case Format::Mp4:
    case Format::Mkv: args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16"}); break;
    case Format::Webm:
      args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf",
                               "24", "-b:v", "0"});
      break;
    case Format::Gif: args.insert(args.end(), {"-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0"}); break;
  }
  args.insert(args.end(), {"-f", "matroska", file});
  return args;
}

// FNV-1a over 64-bit words: enough to tell two runs' frames apart, and cheap
// beside drawing them.
std::uint64_t HashPage(std::uint64_t hash, const std::uint16_t* page) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(page);
  for (std::size_t i = 0; i < 640 * 480 * 2; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 0x100000001B3ull;
  }
  return hash;
}

std::string PngName(const fs::path& dir, long long frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%06lld.png", frame);
  return (dir / name).string();
}

// The folder a file is to be made in: it must exist and take new files.
bool CheckFolderFor(const fs::path& file, const std::string& given) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) return Fail("capture", given, "is a folder"), false;
  const fs::path folder = file.parent_path();
  if (!fs::is_directory(folder, ec)) return Fail("capture", given, "no such folder: " + folder.string()), false;
  std::string probe = (folder / ".vyrtool-probe.XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) return Fail("capture", given, "cannot write in " + folder.string() + ": " + std::strerror(errno)), false;
  close(fd);
  std::remove(probe.c_str());
  return true;
}

void ShowProgress(ProgressLine& progress, const OfflineFrame& frame, long long written, long long frames,
                  double startPosition) {
  constexpr int Width = 40;
  constexpr double LastPosition = 71;  // the closing scene ends a few positions after its cue
  double done;
  if (frames > 0) {
    done = static_cast<double>(written) / static_cast<double>(frames);
  } else {  // to the show's end: by the song's position, since the frame count is known only then
    const double at = frame.position + frame.row / 64.0;
    done = startPosition < 0 ? 0 : (at - startPosition) / (LastPosition - startPosition);
  }
  done = done < 0 ? 0 : done > 1 ? 1 : done;
  const int filled = static_cast<int>(done * Width);
  char text[160];
  std::snprintf(text, sizeof text, "[%.*s%*s] %3d%%  frame %lld  scene %d", filled,
                "########################################", Width - filled, "", static_cast<int>(done * 100), written,
                frame.scene);
  progress.Show(text);
}

// What the command line asks for.
struct CaptureRequest {
  ShowOptions show;
  std::string out, wav, pngDir;
  bool digest = false;
  long long from = 0, frames = -1, firstScene = 0, lastScene = 0;
  OutputSize size;
};

// The command line read into request; false with the usage error's exit code.
bool ParseCapture(const ToolCommand& self, int argc, char** argv, CaptureRequest& r, int& code) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto refuse = [&](const std::string& why) {
    code = UsageError(self, why);
    return false;
  };
  if (!TakeShowOptions(args, r.show, error)) return refuse(error);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    for (const char* option : {"--from", "--frames", "--scene", "--to", "--wav", "--png-dir", "--size"})
      if (args[i] == option && !hasValue) return refuse(args[i] + " needs a value");
    if (args[i] == "--from" && hasValue) {
      if (!ParseWholeNumber(args[++i], 0, 100000000, r.from)) return refuse("--from takes a tick from 0");
    } else if (args[i] == "--frames" && hasValue) {
      if (!ParseWholeNumber(args[++i], 1, 100000000, r.frames)) return refuse("--frames takes a count from 1");
    } else if (args[i] == "--scene" && hasValue) {
      if (!ParseWholeNumber(args[++i], 1, 8, r.firstScene)) return refuse("--scene takes a scene from 1 to 8");
    } else if (args[i] == "--to" && hasValue) {
      if (!ParseWholeNumber(args[++i], 1, 8, r.lastScene)) return refuse("--to takes a scene from 1 to 8");
    } else if (args[i] == "--wav" && hasValue) {
      r.wav = args[++i];
    } else if (args[i] == "--digest") {
      r.digest = true;
    } else if (args[i] == "--png-dir" && hasValue) {
      r.pngDir = args[++i];
    } else if (args[i] == "--size" && hasValue) {
      if (!ParseOutputSize(args[++i], r.size))
        return refuse("--size takes 640x480 or a whole multiple of 640x360 up to " +
                      std::to_string(BandW * MaxBandScale) + "x" + std::to_string(BandH * MaxBandScale));
    } else if (args[i].rfind("-", 0) == 0 || !r.out.empty()) {
      return refuse("unexpected \"" + args[i] + "\"");
    } else {
      r.out = args[i];
    }
  }
  if (r.firstScene && (r.from > 0 || r.frames > 0))
    return refuse("--scene chooses the range itself: leave out --from and --frames");
  if (r.lastScene && !r.firstScene) return refuse("--to needs --scene");
  if (r.lastScene && r.lastScene < r.firstScene) return refuse("--to names a scene before --scene's");
  // A run that writes nothing would only take its time and say nothing.
  if (r.out.empty() && r.wav.empty() && r.pngDir.empty() && !r.digest)
    return refuse("nothing to write: name a video, or give --wav, --png-dir or --digest");
  return true;
}

// Where the run's files go, checked before the show starts. Paths are
// absolute: the show runs in its data folder.
struct CaptureTargets {
  const FormatInfo* format = nullptr;
  fs::path video, wav, pngFolder;
};

bool CheckTargets(const CaptureRequest& r, CaptureTargets& t) {
  if (!r.out.empty()) {
    for (const FormatInfo& f : Formats)
      if (HasExtension(r.out, f.extension)) t.format = &f;
    if (!t.format) return Fail("capture", r.out, "unknown video format (name it .mp4, .mkv, .webm or .gif)"), false;
    t.video = fs::absolute(r.out).lexically_normal();
    if (!CheckFolderFor(t.video, r.out)) return false;
    if (!ProgramOnPath("ffmpeg"))
      return Fail("capture", r.out, "ffmpeg is needed to write videos; it is not installed"), false;
  }
  if (!r.wav.empty()) {
    t.wav = fs::absolute(r.wav).lexically_normal();
    if (t.wav == t.video) return Fail("capture", r.wav, "the sound and the video need files of their own"), false;
    if (!CheckFolderFor(t.wav, r.wav)) return false;
  }
  if (!r.pngDir.empty()) {
    // Only the last folder is made: a mistyped parent is a mistake to say, as
    // it is for the video's own folder.
    t.pngFolder = fs::absolute(r.pngDir).lexically_normal();
    if (t.pngFolder.has_filename() == false) t.pngFolder = t.pngFolder.parent_path();
    std::error_code ec;
    fs::create_directory(t.pngFolder, ec);
    if (ec)
      return Fail("capture", r.pngDir,
                  ec == std::errc::no_such_file_or_directory ? "no such folder above it" : ec.message()),
             false;
    if (!fs::is_directory(t.pngFolder)) return Fail("capture", r.pngDir, "not a folder"), false;
  }
  return true;
}

// The frames asked for, once the show has started: a scene range becomes
// its frames, and a range past the show's end is said before any is drawn.
bool ChooseFrames(CaptureRequest& r) {
  if (r.firstScene) {
    // Scenes K to L are the frames from K's cue to the next one after L (the
    // closing: to the show's end), as the whole show has them.
    const int last = int(r.lastScene ? r.lastScene : r.firstScene);
    r.from = SceneStartFrame(int(r.firstScene));
    if (last < 8) r.frames = SceneStartFrame(last + 1) - r.from;
  }
  if (r.from == 0 && r.frames <= 0) return true;
  std::string songOver;
  const long long showFrames = CountShowFrames(songOver);
  if (!songOver.empty()) {
    std::fprintf(stderr, "vyrtool capture: %s\n", songOver.c_str());
    return false;
  }
  const long long last = r.from + (r.frames > 0 ? r.frames : 1) - 1;
  if (showFrames >= 0 && last >= showFrames)
    return Fail("capture", "the show ends at frame " + std::to_string(showFrames - 1),
                "frame " + std::to_string(last) + " is past its end"),
           false;
  return true;
}

// The run's temporary files, the encoder and the sound file, as made by
// StartOutputs; failure says the first thing that went wrong.
struct CaptureRun {
  TempFiles temps;
  std::string videoTemp, soundTemp, finalTemp;
  bool wantSound = false;
  pid_t encoder = -1;
  int encoderFd = -1;
  WavWriter sound;
  bool ok = true;
  std::string failure;
  long long refused = -1;  // the frame ffmpeg no longer took

  // The first failure is the one said.
  void Fails(const std::string& why) {
    if (failure.empty()) failure = why;
    ok = false;
  }
};

bool StartOutputs(const CaptureRequest& r, const CaptureTargets& t, CaptureRun& run) {
  run.wantSound = !r.wav.empty() || (t.format && t.format->format != Format::Gif);
  const fs::path soundFolder = r.wav.empty() ? t.video.parent_path() : t.wav.parent_path();
  const std::string videoBase = t.video.filename().string();
  if ((t.format && (!run.temps.Make(t.video.parent_path(), videoBase, &run.videoTemp) ||
                    !run.temps.Make(t.video.parent_path(), videoBase, &run.finalTemp))) ||
      (run.wantSound &&
       !run.temps.Make(soundFolder, (r.wav.empty() ? t.video : t.wav).filename().string(), &run.soundTemp)))
    return Fail("capture", r.out.empty() ? r.wav : r.out,
                std::string("cannot make a temporary file: ") + std::strerror(errno)),
           false;
  if (t.format && !SpawnFfmpeg(EncoderArguments(t.format->format, r.size, run.videoTemp), run.encoder, &run.encoderFd))
    return Fail("capture", "ffmpeg", "cannot be started"), false;
  if (run.wantSound && !run.sound.Open(run.soundTemp))
    return Fail("capture", r.wav.empty() ? r.out : r.wav, std::strerror(errno)), false;
  return true;
}

// The frames drawn, and what --digest prints.
struct FrameTally {
  static constexpr std::uint64_t HashStart = 0xCBF29CE484222325ull;
  long long played = 0, written = 0, sceneFrames = 0;
  int scene = 0;
  std::uint64_t showHash = HashStart, sceneHash = HashStart;
  OfflineFrame frame{};
};

void PrintSceneDigest(const FrameTally& tally) {
  std::printf("scene %d frames %lld digest %016llx\n", tally.scene, tally.sceneFrames,
              static_cast<unsigned long long>(tally.sceneHash));
}

// One frame of the range handed to every output.
void WriteFrame(const CaptureRequest& r, const CaptureTargets& t, CaptureRun& run, FrameTally& tally,
                std::vector<std::uint16_t>& scaled, const YuvConverter* yuv, std::vector<std::uint8_t>& planes) {
  const std::uint16_t* picture = ShownPage();
  if (r.size.bandScale) {
    ScaleBand(picture, r.size.bandScale, scaled);
    picture = scaled.data();
  }
  if (run.encoderFd >= 0) {
    if (yuv) yuv->Convert(picture, r.size.width, r.size.height, planes);
    // When ffmpeg stopped, its exit status says why (FinishOutputs).
    const bool taken = yuv ? WriteAll(run.encoderFd, planes.data(), planes.size())
                           : WriteAll(run.encoderFd, picture, std::size_t(r.size.width) * r.size.height * 2);
    if (!taken) {
      run.ok = false;
      run.refused = tally.played - 1;
    }
  }
  std::string error;
  if (run.ok && !t.pngFolder.empty() &&
      !host::WritePngRgb565(PngName(t.pngFolder, tally.played - 1), picture, r.size.width, r.size.height, error))
    run.Fails(PngName(t.pngFolder, tally.played - 1) + ": " + error);
  if (run.ok && run.wantSound && !run.sound.Append(OfflineAudio()))
    run.Fails((r.wav.empty() ? r.out : r.wav) + ": cannot write the sound: " + std::strerror(errno));
  if (r.digest) {
    tally.sceneHash = HashPage(tally.sceneHash, ShownPage());
    tally.showHash = HashPage(tally.showHash, ShownPage());
    ++tally.sceneFrames;
  }
  ++tally.written;
}

// The show from its start, every frame from r.from on written, to the end of
// the range, the show's end, a failure or an interrupt.
void RunFrames(const CaptureRequest& r, const CaptureTargets& t, CaptureRun& run, FrameTally& tally) {
  ProgressLine progress;
  std::vector<std::uint16_t> scaled;
  const auto yuv = t.format && t.format->format != Format::Gif ? std::make_unique<YuvConverter>() : nullptr;
  std::vector<std::uint8_t> planes;
  double startPosition = -1;
  while (!tally.frame.ended && run.ok && !Interrupted && (r.frames < 0 || tally.written < r.frames)) {
    tally.frame = RunOfflineFrame();
    const OfflineFrame& frame = tally.frame;
    if (frame.scene != tally.scene) {
      if (r.digest && tally.scene) PrintSceneDigest(tally);
      tally.sceneHash = FrameTally::HashStart;
      tally.sceneFrames = 0;
      tally.scene = frame.scene;
      progress.Clear();
      std::printf("scene %d frame %lld position %u row %u\n", tally.scene, tally.played, frame.position, frame.row);
      std::fflush(stdout);
    }
    if (tally.played++ >= r.from) {
      if (startPosition < 0) startPosition = frame.position + frame.row / 64.0;
      WriteFrame(r, t, run, tally, scaled, yuv.get(), planes);
    }
    if (run.ok && !frame.ended) {
      const std::string over = SongOverMessage();
      if (!over.empty()) run.Fails(over);
    }
    if (tally.played % 30 == 0) ShowProgress(progress, frame, tally.written, r.frames, startPosition);
  }
  progress.Clear();
}

// The video from the encoded picture and the sound (the GIF through a
// palette of its own), into finalTemp; "" or why not.
std::string MakeVideo(const CaptureTargets& t, CaptureRun& run) {
  std::vector<std::string> common = {"-nostdin", "-loglevel", "error", "-y", "-i", run.videoTemp};
  if (t.format->format == Format::Gif) {
    // A palette made for the whole clip, at 30 frames a second (what GIF delays can hold).
    std::string palette;
    if (!run.temps.Make(t.video.parent_path(), t.video.filename().string(), &palette))
      return std::string("cannot make a temporary file: ") + std::strerror(errno);
    std::vector<std::string> make = common;
    make.insert(make.end(),
                {"-vf", "fps=30,palettegen=stats_mode=diff", "-f", "image2", "-c:v", "png", "-update", "1", palette});
    std::vector<std::string> use = common;
    use.insert(use.end(),
               {"-i", palette, "-lavfi", "fps=30[v];[v][1:v]paletteuse=dither=bayer", "-f", "gif", run.finalTemp});
    std::string why = RunFfmpeg(make, palette);
    return why.empty() ? RunFfmpeg(use, run.finalTemp) : why;
  }
  std::vector<std::string> mux = common;
  const bool webm = t.format->format == Format::Webm;
  mux.insert(mux.end(), {"-i", run.soundTemp, "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a",
                         webm ? "libopus" : "aac", "-b:a", "192k", "-shortest"});
  if (t.format->format == Format::Mp4) mux.insert(mux.end(), {"-movflags", "+faststart"});
  mux.insert(mux.end(), {"-f", t.format->muxer, run.finalTemp});
  return RunFfmpeg(mux, run.finalTemp);
}

// The encoder waited for, the sound closed, the video made, and each file
// renamed into place when all went well; the temporary files removed.
void FinishOutputs(const CaptureRequest& r, const CaptureTargets& t, CaptureRun& run) {
  if (run.encoderFd >= 0) {
    close(run.encoderFd);
    std::string why = FfmpegFailure(WaitFfmpeg(run.encoder));
    // Exit status 0 before the last frame: the video is not whole all the same.
    if (why.empty() && run.refused >= 0)
      why = "ffmpeg ended (exit status 0) before it took frame " + std::to_string(run.refused);
    if (why.empty() && !Interrupted) why = FfmpegOutputFailure(run.videoTemp);
    if (!why.empty()) run.Fails(r.out + ": " + why);
  }
  if (run.wantSound && !run.sound.Close() && run.ok)
    run.Fails((r.wav.empty() ? r.out : r.wav) + ": cannot write the sound: " + std::strerror(errno));
  if (run.ok && !Interrupted && t.format) {
    const std::string why = MakeVideo(t, run);
    if (!why.empty()) run.Fails(r.out + ": " + why);
    if (run.ok && !run.temps.Keep(run.finalTemp, t.video))
      run.Fails(r.out + ": cannot rename into place: " + std::strerror(errno));
  }
  if (run.ok && !Interrupted && !r.wav.empty() && !run.temps.Keep(run.soundTemp, t.wav))
    run.Fails(r.wav + ": cannot rename into place: " + std::strerror(errno));
  run.temps.RemoveAll();
}

}  // namespace

int CmdCapture(int argc, char** argv) {
  CaptureRequest request;
  int code = 0;
  if (!ParseCapture(*FindCommand(argv[0]), argc, argv, request, code)) return code;
  CaptureTargets targets;
  if (!CheckTargets(request, targets)) return ExitFailure;
  if (!StartOfflineShow("capture", request.show) || !ChooseFrames(request)) return ExitFailure;

  // From here on an interrupt ends the run in order, and a failed write to
  // ffmpeg is an error code instead of the end of the program.
  host::CatchTerminalSignals(OnInterrupt);
  std::signal(SIGPIPE, SIG_IGN);
  CaptureRun run;
  FrameTally tally;
  if (!StartOutputs(request, targets, run)) {
    // An encoder already started sees the end of its input and ends.
    if (run.encoderFd >= 0) close(run.encoderFd), WaitFfmpeg(run.encoder);
    return ExitFailure;
  }
  RunFrames(request, targets, run, tally);
  FinishOutputs(request, targets, run);
  if (Interrupted) {
    // Ended as the signal would have ended it, with nothing left behind.
    std::fprintf(stderr, "vyrtool capture: interrupted; nothing written\n");
    host::EndBySignal(Interrupted);
  }
  if (!run.ok) {
    std::fprintf(stderr, "vyrtool capture: %s\n", run.failure.c_str());
    return ExitFailure;
  }
  if (request.digest) {
    PrintSceneDigest(tally);
    std::printf("digest %016llx\n", static_cast<unsigned long long>(tally.showHash));
  }
  std::printf("frames %lld ticks %d\n", tally.played, TotalTicks.load());
  if (tally.frame.ended) {
    // The show's own end, with its report on standard error.
    ShutDown();
    WriteExitReport();
  }
  return 0;
}
