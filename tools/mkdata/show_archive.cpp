// The data archive "vyr.dat". Each scene's pictures, textures and models are
// added here, one Add per file, under the names the show opens them by.
#include "models/show_models.h"
#include "pictures/picture_files.h"
#include "show_data.h"
#include "writers/zip_writer.h"

bool WriteShowArchive(const std::string& path) {
  ZipArchive archive;
  if (!AddPictures(archive)) return false;
  AddShowModels(archive);
  return WriteZipArchive(path, archive);
}
