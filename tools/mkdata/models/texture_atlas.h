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

// "land\pilz5.pcx": the cap's skin above, seen from straight above (a disc
// over the band's full width), the stem below.
constexpr AtlasBand LandCapRows = {2, 170};
constexpr AtlasBand LandStemRows = {180, 253};

// "land\land7.pcx": the ground above, the island's water below (drawn with the
// ground, so the shore is where the ground's own faces reach the water).
constexpr AtlasBand LandGroundRows = {2, 168};
constexpr AtlasBand LandWaterRows = {176, 253};

// "land\water1.pcx": the lakes' band (black: what is added there adds nothing), the open sea
// (drawn as it is: the water over a dark bed) and the night sky.
constexpr AtlasBand WaterLakeRows = {2, 80};
constexpr AtlasBand WaterSeaRows = {88, 166};
constexpr AtlasBand WaterSkyRows = {174, 253};

// "greetz\t1.pcx" to "t4.pcx": each panel is this many times wider than tall,
// its picture squeezed into the square texture.
constexpr double GreetPanelAspect = 1.6;
