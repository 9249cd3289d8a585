// The show's module (composed in tools/mkdata/music once the XM writer exists).
#include "show_data.h"
#include "writers/byte_writer.h"

bool WriteShowMusic(const std::string& path) { return WriteFileBytes(path, {}); }
