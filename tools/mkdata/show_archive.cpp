// The data archive; the pictures, textures and models are added as the scenes are.
#include "show_data.h"
#include "writers/byte_writer.h"

bool WriteShowArchive(const std::string& path) {
  // An empty ZIP: the end of central directory record alone.
  ByteWriter end;
  end.U32(0x06054B50);
  end.Zeros(18);
  return WriteFileBytes(path, end.bytes);
}
