// vyrtool capture: the show as a video file, frame-exact: 60 frames a second,
// each frame one tick of the show and 735 samples of its music.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "host/host.h"
#include "offline_show.h"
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
  std::string out;
  long long from = 0, frames = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--from" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 0, 100000000, from)) return UsageError(self);
    } else if (args[i] == "--frames" && i + 1 < args.size()) {
      if (!ParseWholeNumber(args[++i], 1, 100000000, frames)) return UsageError(self);
    } else if (out.empty() && args[i].rfind("--", 0) != 0) {
      out = args[i];
    } else if (args[i].rfind("--", 0) == 0) {
      return UsageError(self);
    } else {
      show.words.push_back(args[i]);
    }
  }
  if (out.empty()) return UsageError(self);
  // Work in absolute paths: the show runs in its data directory.
  fs::path target = fs::absolute(out);
  fs::path video = target.parent_path() / (target.stem().string() + ".video.mkv");
  fs::path audio = target.parent_path() / (target.stem().string() + ".audio.wav");

  if (!StartOfflineShow(show, error)) {
    std::fprintf(stderr, "vyrtool capture: %s\n", error.c_str());
    return 1;
  }
  pid_t pid;
  int pipeFd = -1;
  if (!SpawnFfmpeg({"-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "rgb565le", "-video_size",
                    "640x480", "-framerate", "60", "-i", "pipe:0", "-c:v", "libx264", "-preset", "medium",
                    "-crf", "16", "-pix_fmt", "yuv420p", video.string()},
                   pid, &pipeFd)) {
    std::fprintf(stderr, "vyrtool capture: cannot run ffmpeg (is it installed?)\n");
    return 1;
  }
  std::vector<std::int16_t> sound;
  long long tick = 0, written = 0;
  bool ended = false, ok = true;
  while (!ended && ok && (frames < 0 || written < frames)) {
    ended = RunOfflineFrame();
    if (tick++ < from) continue;
    ok = WriteAll(pipeFd, ShownPage(), 640 * 480 * 2);
    const std::vector<std::int16_t>& mixed = OfflineAudio();
    sound.insert(sound.end(), mixed.begin(), mixed.end());
    ++written;
  }
  close(pipeFd);
  ok = Finished(pid) && ok;
  if (!ok || !WriteFileBytes(audio.string(), Wav(sound))) {
    std::fprintf(stderr, "vyrtool capture: writing the video failed\n");
    fs::remove(video);
    return 1;
  }
  ok = SpawnFfmpeg({"-loglevel", "error", "-y", "-i", video.string(), "-i", audio.string(), "-c:v", "copy",
                    "-c:a", "aac", "-b:a", "192k", "-shortest", target.string()},
                   pid, nullptr) &&
       Finished(pid);
  fs::remove(video);
  fs::remove(audio);
  if (!ok) {
    std::fprintf(stderr, "vyrtool capture: muxing %s failed\n", target.string().c_str());
    return 1;
  }
  std::printf("%s: %lld frames (%.2f s) from tick %lld\n", target.string().c_str(), written, written / 60.0, from);
  return 0;
}
