/*
 * Brings the music system up in order: options, sound setup, initialisation, the timer that calls
 * OnTick, background playing, then the module. The song is loaded here but not started.
 */
#include "driver/start_music.h"

#include "assets/frame_clock.h"
#include "driver/console_out.h"
#include "driver/music_errors.h"
#include "driver/options.h"
#include "driver/player_commands.h"
#include "driver/sequencer.h"

MusicModule SongModule = nullptr;

void StartMusic() {
  MusicStartup();
  CheckMusicStartup();
  if (!OptionPresent("allow16bit")) MusicSetOption(MusicOptionOutputMode, MusicOutput8Bit | MusicOutputStereo);
  MusicSetOption(MusicOptionMixRate, 44100);
  MusicSetOption(MusicOptionMixQuality, 1);
  if (!MIDASconfig()) {
    WriteLine("MIDASconfig failed!");
    ReportMusicError();
  }
  RememberSoundChoice();
  // Set again after the setup step, this time without the stereo flag, so this mode stands when
  // MusicInit runs.
  if (!OptionPresent("allow16bit")) MusicSetOption(MusicOptionOutputMode, MusicOutput8Bit);
  if (!MusicInit()) ReportMusicError();
  if (!MusicSetTimer(60000, false, OnTick, nullptr, nullptr)) ReportMusicError();
  if (!MusicStartBackground(0)) ReportMusicError();
  SongModule = MusicLoadModule("system.xm");
  if (!SongModule) ReportMusicError();
  SongStatus = PlayStatus{};
}
