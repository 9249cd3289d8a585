/*
 * Builds the three scenes, serialises each with WriteTds and stores them, then adds the textures.
 */
#include "models/show_models.h"

#include "textures/show_textures.h"

void AddShowModels(ZipArchive& archive) {
  archive.Add("shrooms\\pilz.3ds", WriteTds(MakeMushroomScene()));
  archive.Add("land\\land.3ds", WriteTds(MakeLandscapeScene()));
  archive.Add("greetz\\greetz.3ds", WriteTds(MakeGreetingsScene()));
  AddShowTextures(archive);
}
