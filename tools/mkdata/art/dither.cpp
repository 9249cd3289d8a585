/*
 * Float pictures become packed 16-bit pixels or single bytes here, with rounding spread over
 * neighbours so that smooth areas keep their average. Ordered mode adds a threshold that depends
 * on position alone, while diffusion hands each pixel's rounding error to pixels still to come.
 * Diffusion therefore depends on the visiting order and on two error rows that live for one call.
 * The transparent key is settled last, from the source colours.
 */
#include "art/dither.h"

#include <cmath>

namespace art {

namespace {

// Holds 0 to 15 once each, so the share of pixels rounded up in a flat area follows the fraction
// in steps of 1/16.
constexpr int Bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// v in 0 to 1 to 0 to top, rounding against the threshold.
int Quantise(float v, int top, float threshold) {
  // For v = 0.5 and top = 31 the sum is 15.5 + threshold: the eight thresholds above 0.5 give 16,
  // the other eight give 15.
  float s = Clamp01(v) * static_cast<float>(top) + threshold;
  int q = static_cast<int>(std::floor(s));
  return q < 0 ? 0 : (q > top ? top : q);
}

}  // namespace

// The half centres the thresholds, which run from 1/32 to 31/32. None reaches 1, so a value
// exactly on a level keeps it.
float OrderedThreshold(int x, int y) { return (static_cast<float>(Bayer4[y & 3][x & 3]) + 0.5f) / 16.0f; }

std::vector<std::uint16_t> ToRgb565(const Canvas& canvas, Dither dither, bool keyed) {
  const int w = canvas.width, h = canvas.height;
  std::vector<std::uint16_t> out(static_cast<std::size_t>(w) * h);
  constexpr int Tops[3] = {31, 63, 31};
  if (dither == Dither::Ordered) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgb& c = canvas.At(x, y);
        float t = OrderedThreshold(x, y);
        int r = Quantise(c.r, 31, t), g = Quantise(c.g, 63, t), b = Quantise(c.b, 31, t);
        out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
      }
    }
  } else {
    // Error rows for the current and next line, three channels each, padded.
    std::vector<float> cur(static_cast<std::size_t>(w + 2) * 3, 0.0f), next(cur.size(), 0.0f);
    // Column x uses slot x + 1, so error pushed past either edge lands in padding that is never
    // read.
    for (int y = 0; y < h; ++y) {
      bool forward = (y & 1) == 0;
      for (int k = 0; k < w; ++k) {
        int x = forward ? k : w - 1 - k;
        int step = forward ? 1 : -1;
        const Rgb& c = canvas.At(x, y);
        float v[3] = {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
        int q[3];
        for (int ch = 0; ch < 3; ++ch) {
          std::size_t i = static_cast<std::size_t>(x + 1) * 3 + ch;
          // Red 0.5 wants 15.5 and rounds to 16; the error of -0.5 passes about -0.22 ahead, so an
          // equal neighbour wants 15.28 and gets 15.
          float want = v[ch] * static_cast<float>(Tops[ch]) + cur[i];
          int level = static_cast<int>(std::lround(want));
          level = level < 0 ? 0 : (level > Tops[ch] ? Tops[ch] : level);
          q[ch] = level;
          float err = want - static_cast<float>(level);
          // Error is not carried past the ends of the range, so it cannot pile up.
          if (err > 0.5f) err = 0.5f;
          if (err < -0.5f) err = -0.5f;
          // The four shares add up to 16/16, and step mirrors them on rows walked right to left.
          cur[static_cast<std::size_t>(x + 1 + step) * 3 + ch] += err * (7.0f / 16.0f);
          next[static_cast<std::size_t>(x + 1 - step) * 3 + ch] += err * (3.0f / 16.0f);
          next[i] += err * (5.0f / 16.0f);
          next[static_cast<std::size_t>(x + 1 + step) * 3 + ch] += err * (1.0f / 16.0f);
        }
        out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>(q[0] << 11 | q[1] << 5 | q[2]);
      }
      // The row just filled becomes the current one. The other must be cleared, or old errors
      // would be added again.
      cur.swap(next);
      std::fill(next.begin(), next.end(), 0.0f);
    }
  }
  // This has to follow dithering, which can round a dark colour to 0 or lift a black pixel above
  // it. The source pixel decides, not the dithered word.
  if (keyed) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Rgb& c = canvas.pixels[i];
      bool black = c.r <= 0 && c.g <= 0 && c.b <= 0;
      if (black)
        out[i] = 0;
      else if (out[i] == 0)
        out[i] = 0x0001;
    }
  }
  return out;
}

std::vector<std::uint8_t> ToLevels(const Field& field, Dither dither) {
  const int w = field.width, h = field.height;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
  if (dither == Dither::Ordered) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out[static_cast<std::size_t>(y) * w + x] =
            static_cast<std::uint8_t>(Quantise(field.At(x, y), 255, OrderedThreshold(x, y)));
    return out;
  }
  std::vector<float> cur(static_cast<std::size_t>(w + 2), 0.0f), next(cur.size(), 0.0f);
  for (int y = 0; y < h; ++y) {
    bool forward = (y & 1) == 0;
    int step = forward ? 1 : -1;
    for (int k = 0; k < w; ++k) {
      int x = forward ? k : w - 1 - k;
      std::size_t i = static_cast<std::size_t>(x + 1);
      float want = Clamp01(field.At(x, y)) * 255.0f + cur[i];
      int level = static_cast<int>(std::lround(want));
      level = level < 0 ? 0 : (level > 255 ? 255 : level);
      float err = want - static_cast<float>(level);
      if (err > 0.5f) err = 0.5f;
      if (err < -0.5f) err = -0.5f;
      // With step at -1 the unsigned sum wraps round to i - 1, which is valid because i is at
      // least 1.
      cur[i + step] += err * (7.0f / 16.0f);
      next[i - step] += err * (3.0f / 16.0f);
      next[i] += err * (5.0f / 16.0f);
      next[i + step] += err * (1.0f / 16.0f);
      out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(level);
    }
    cur.swap(next);
    std::fill(next.begin(), next.end(), 0.0f);
  }
  return out;
}

std::array<std::uint8_t, 768> GreyPalette() {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) palette[static_cast<std::size_t>(i) * 3 + c] = static_cast<std::uint8_t>(i);
  return palette;
}

}  // namespace art
