// The show's module, composed and synthesised in tools/mkdata/music.
#include "music/song.h"
#include "show_data.h"
#include "writers/xm_writer.h"

bool WriteShowMusic(const std::string& path) { return WriteXmFile(path, ComposeShowMusic()); }
