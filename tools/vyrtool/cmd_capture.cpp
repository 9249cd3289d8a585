// vyrtool capture: the show as a video file, frame-exact: 60 frames a second,
// each frame one tick of the show and 735 samples of its music.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "host/host.h"
#include "driver/demo.h"
#include "driver/exit_report.h"
#include "driver/frame_clock.h"
#include "offline_show.h"
#include "png_file.h"
#include "writers/byte_writer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs ffmpeg with the given arguments (no shell); its standard input is
// returned in stdinFd when asked for.
bool SpawnFfmpeg(const std::vector<std::string>& args, pid_t& pid, int* stdinFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ffmpeg"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  if (stdinFd) {
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (stdinFd) {
    close(pipeFds[0]);
    if (rc != 0) close(pipeFds[1]);
    else *stdinFd = pipeFds[1];
  }
  return rc == 0;
}

bool Finished(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& samples) {
  ByteWriter w;
  std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
  w.Bytes("RIFF", 4);
  w.U32(36 + bytes);
  w.Bytes("WAVEfmt ", 8);
  w.U32(16);
  w.U16(1);          // PCM
  w.U16(2);          // stereo
  w.U32(44100);
  w.U32(44100 * 4);
  w.U16(4);
  w.U16(16);
  w.Bytes("data", 4);
  w.U32(bytes);
  for (std::int16_t s : samples) w.U16(static_cast<std::uint16_t>(s));
  return w.bytes;
}

// Shows how far the run is, on a terminal only: by song position, since the
// number of frames is known only at the end.
void ShowProgress(const OfflineFrame& frame, long long frames) {
  constexpr int Width = 40;
  constexpr double LastPosition = 71;  // the closing scene ends a few positions after its cue
  double done = (frame.position + frame.row / 64.0) / LastPosition;
  if (done > 1) done = 1;
  int filled = static_cast<int>(done * Width);
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%  frame %lld  scene %d", filled, "########################################",
               Width - filled, "", static_cast<int>(done * 100), frames, frame.scene);
  std::fflush(stderr);
}

struct CaptureOutputs {
  fs::path video;   // empty: none
  fs::path wav;     // empty: none
  fs::path pngDir;  // empty: none
};

// The encoder fed raw frames on its standard input.
struct VideoPipe {
  pid_t pid = -1;
  int fd = -1;
};

bool StartVideo(const fs::path& file, VideoPipe& pipe) {
  return SpawnFfmpeg({"-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "rgb565le", "-video_size",
                      "640x480", "-framerate", "60", "-i", "pipe:0", "-c:v", "libx264", "-preset", "medium", "-crf",
                      "16", "-pix_fmt", "yuv420p", file.string()},
                     pipe.pid, &pipe.fd);
}

// Joins the picture and the sound, both exactly 60 frames a second long.
bool Mux(const fs::path& video, const fs::path& audio, const fs::path& target) {
  pid_t pid;
  return SpawnFfmpeg({"-loglevel", "error", "-y", "-i", video.string(), "-i", audio.string(), "-c:v", "copy",
                      "-c:a", "aac", "-b:a", "192k", "-shortest", target.string()},
                     pid, nullptr) &&
         Finished(pid);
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

}  // namespace

int CmdCapture(int argc, char** argv) {
  const ToolCommand& self = *FindCommand(argv[0]);
  std::vector<std::string> args(argv + 1, argv + argc);
  ShowOptions show;
  std::string error;
  if (!TakeShowOptions(args, show, error)) {
    std::fprintf(stderr, "vyrtool capture: %s\n", error.c_str());
    return 2;
  }
  std::string out, wav, pngDir;
  bool digest = false;
  long long from = 0, frames = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool hasValue = i + 1 < args.size();
    if (args[i] == "--from" && hasValue) {
      if (!ParseWholeNumber(args[++i], 0, 100000000, from)) return UsageError(self);
    } else if (args[i] == "--frames" && hasValue) {
      if (!ParseWholeNumber(args[++i], 1, 100000000, frames)) return UsageError(self);
    } else if (args[i] == "--wav" && hasValue) {
      wav = args[++i];
    } else if (args[i] == "--digest") {
      digest = true;
    } else if (args[i] == "--png-dir" && hasValue) {
      pngDir = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      return UsageError(self);
    } else if (out.empty() && args[i].find_first_of("./") != std::string::npos) {  // a file, not a show word
      out = args[i];
    } else {
      show.words.push_back(args[i]);
    }
  }
  // Work in absolute paths: the show runs in its data directory.
  CaptureOutputs outputs;
  fs::path target = out.empty() ? fs::path() : fs::absolute(out);
  if (!wav.empty()) outputs.wav = fs::absolute(wav);
  if (!pngDir.empty()) {
    outputs.pngDir = fs::absolute(pngDir);
    std::error_code ec;
    fs::create_directories(outputs.pngDir, ec);
    if (ec) {
      std::fprintf(stderr, "vyrtool capture: %s: %s\n", pngDir.c_str(), ec.message().c_str());
      return 1;
    }
  }
  fs::path audioTemp;
  if (!target.empty()) {
    outputs.video = target.parent_path() / (target.stem().string() + ".video.mkv");
    audioTemp = target.parent_path() / (target.stem().string() + ".audio.wav");
  }

  if (!StartOfflineShow(show, error)) {
    std::fprintf(stderr, "vyrtool capture: %s\n", error.c_str());
    return 1;
  }
  VideoPipe encoder;
  if (!outputs.video.empty() && !StartVideo(outputs.video, encoder)) {
    std::fprintf(stderr, "vyrtool capture: cannot run ffmpeg (is it installed?)\n");
    return 1;
  }
  const bool wantSound = !outputs.wav.empty() || !target.empty();
  const bool progress = isatty(STDERR_FILENO);
  std::vector<std::int16_t> sound;
  long long played = 0, written = 0;
  int scene = 0;
  constexpr std::uint64_t HashStart = 0xCBF29CE484222325ull;
  std::uint64_t showHash = HashStart, sceneHash = HashStart;
  long long sceneFrames = 0;
  bool ok = true;
  OfflineFrame frame{};
  while (!frame.ended && ok && (frames < 0 || written < frames)) {
    frame = RunOfflineFrame();
    if (frame.scene != scene) {
      if (digest && scene)
        std::printf("scene %d frames %lld digest %016llx\n", scene, sceneFrames,
                    static_cast<unsigned long long>(sceneHash));
      sceneHash = HashStart;
      sceneFrames = 0;
      scene = frame.scene;
      std::printf("scene %d frame %lld position %u row %u\n", scene, played, frame.position, frame.row);
    }
    if (played++ >= from) {
      if (encoder.fd >= 0) ok = WriteAll(encoder.fd, ShownPage(), 640 * 480 * 2);
      if (ok && !outputs.pngDir.empty()) ok = WritePngRgb565(PngName(outputs.pngDir, played - 1), ShownPage(), 640, 480, error);
      if (digest) {
        sceneHash = HashPage(sceneHash, ShownPage());
        showHash = HashPage(showHash, ShownPage());
        ++sceneFrames;
      }
      if (wantSound) sound.insert(sound.end(), OfflineAudio().begin(), OfflineAudio().end());
      ++written;
    }
    if (progress && played % 30 == 0) ShowProgress(frame, played);
  }
  if (progress) std::fputc('\n', stderr);
  if (encoder.fd >= 0) {
    close(encoder.fd);
    ok = Finished(encoder.pid) && ok;
  }
  if (ok && !outputs.wav.empty()) ok = WriteFileBytes(outputs.wav.string(), Wav(sound));
  if (ok && !target.empty()) {
    ok = WriteFileBytes(audioTemp.string(), Wav(sound)) && Mux(outputs.video, audioTemp, target);
    if (!ok) std::fprintf(stderr, "vyrtool capture: muxing %s failed\n", target.string().c_str());
  }
  if (!outputs.video.empty()) fs::remove(outputs.video);
  if (!audioTemp.empty()) fs::remove(audioTemp);
  if (!ok) {
    std::fprintf(stderr, "vyrtool capture: writing the capture failed%s%s\n", error.empty() ? "" : ": ", error.c_str());
    return 1;
  }
  if (digest) {
    std::printf("scene %d frames %lld digest %016llx\n", scene, sceneFrames,
                static_cast<unsigned long long>(sceneHash));
    std::printf("digest %016llx\n", static_cast<unsigned long long>(showHash));
  }
  std::printf("frames %lld ticks %d\n", played, TotalTicks.load());
  if (frame.ended) {
    // The show's own end, with its report on standard error.
    ShutDown();
    WriteExitReport();
  }
  return 0;
}
