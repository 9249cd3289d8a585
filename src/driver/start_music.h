// Bringing up the music: from the kit's start-up to the loaded module.
#pragma once
#include "music/music.h"

extern MusicModule SongModule;

void StartMusic();
