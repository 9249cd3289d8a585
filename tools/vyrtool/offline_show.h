// The show on the offline host, for the tools that render or time it: every
// frame advances the clock by one tick and the music by 1/60 s, so a run is
// exactly repeatable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Options shared by frame, capture and bench: --data DIR and the show's own words.
struct ShowOptions {
  std::string dataDir;             // where vyr.dat and system.xm are
  std::vector<std::string> words;  // passed to the show as its command line
};

// True for a word the show takes as an option that changes what the tools
// render (mblur, vsync, allow16bit), in any spelling vyr accepts (its own
// matcher): any letter case, alone or after "/" or "-", or "--mblur".
bool IsShowWord(const std::string& word);

// Takes "--data DIR" and the show's words out of args; returns false with a
// message when --data has no value.
bool TakeShowOptions(std::vector<std::string>& args, ShowOptions& options, std::string& error);

// Starts the show in the data directory; its console text goes to standard
// error, without the loading line. False after saying why when there is no
// data; when the show ends the run while starting (its music failed), the
// program exits with 1 after the show's own message. A vyr.dat that ends
// before the members its end record counts is named first, and the run then
// ends with 1 (the show itself plays on with what it found).
bool StartOfflineShow(const char* command, const ShowOptions& options);

// What one pass of the main loop drew.
struct OfflineFrame {
  bool ended;               // the main loop would stop after this frame
  int scene;                // 1 to 8
  std::int32_t sceneTicks;  // SceneTicks the scene drew with
  std::uint32_t position;   // the song's position and row the pass saw
  std::uint32_t row;
  double seconds;     // the pass on the wall clock, without the tick's music
  double cpuSeconds;  // the same pass in this thread's processor time
};

// One pass of the main loop and one tick.
OfflineFrame RunOfflineFrame();

// How many frames the show runs from where it is to its end, counted by a
// copy of this process that plays them without drawing (the music alone
// decides when the show ends). -1 when the count failed, or when the song
// ends before a cue (songOver then says so, as SongOverMessage would).
long long CountShowFrames(std::string& songOver);

// Empty while the show can go on; otherwise why not: the song has played to
// its end (or looped) and a cue it never reached is still waiting, so no later
// scene can come.
std::string SongOverMessage();

// Plays the show from its start up to and including the frame scene K draws at
// SceneTicks = tick, leaving the 3D scenes before K undrawn: each of them
// starts from a white band and keeps no state that a later scene reads, so the
// frame shown is the one a whole run shows. With motion blur, where a frame is
// averaged with the one before, every frame is drawn. False when the show ends
// (or the song does, see SongOverMessage) first; frame then holds the last
// frame drawn. each (when set) is called after every frame.
bool SeekSceneTick(int scene, std::int32_t tick, OfflineFrame& frame, void (*each)(const OfflineFrame&) = nullptr);

// Scene 1 to 8 from its first tick on, without playing what comes before; the
// music's cues switch to no other scene.
void JumpToScene(int scene);
// The 640 x 480 page the card shows now.
const std::uint16_t* ShownPage();

// A status line on standard error, rewritten in place, when that is a terminal.
class ProgressLine {
 public:
  ProgressLine();
  bool shown() const { return terminal_; }
  void Show(const std::string& text);
  // Clears the line, so that other output starts at the line's beginning.
  void Clear();

 private:
  bool terminal_;
  bool drawn_ = false;
};
