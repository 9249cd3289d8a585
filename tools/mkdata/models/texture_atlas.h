// Where the models' mapping coordinates point into the shared textures: the
// models and the textures are drawn to the same plan.
#pragma once

struct AtlasBand {
  int lo, hi;  // texture rows, inclusive
};

// "shrooms\pilz_b.pcx": stems, gills, moss and the night sky, one band each,
// with a few rows between them so no face ever samples its neighbour's band.
constexpr AtlasBand PilzStemRows = {2, 60};
constexpr AtlasBand PilzGillRows = {66, 104};
constexpr AtlasBand PilzMossRows = {110, 180};
constexpr AtlasBand PilzSkyRows = {186, 253};

// "land\pilz5.pcx": the cap's skin above, the stem below.
constexpr AtlasBand LandCapRows = {2, 150};
constexpr AtlasBand LandStemRows = {160, 253};
