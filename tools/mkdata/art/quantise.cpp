/*
 * An RGB canvas is reduced to at most 256 colours and one byte per pixel. Median cut splits the
 * samples into boxes whose averages seed the palette, three k-means rounds refine it, and it is
 * then rounded to bytes. Pixels are matched last, against those rounded colours, so the diffused
 * error is the one the stored picture really has. When black is reserved, entry 0 stays out of
 * sampling, refinement and matching alike.
 */
#include "art/quantise.h"

#include <algorithm>
#include <cmath>

// GCC 12 reports a delete "with nonzero offset" in the vectors' destructors
// here once the optimiser inlines them (a false positive of that release,
// fixed in 13); silenced for this file alone, where it is reported.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif

namespace art {

namespace {

struct Colour {
  float c[3];
};

// End is exclusive. The boxes divide the sample list without overlap, and a split reorders samples
// inside its own range alone.
struct Box {
  std::size_t begin, end;  // range of the sample list
};

// The box must hold a sample, or the spread would be negative. On a tie the earlier channel wins.
int WidestChannel(const std::vector<Colour>& s, const Box& b, float* spread) {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (std::size_t i = b.begin; i < b.end; ++i)
    for (int ch = 0; ch < 3; ++ch) {
      lo[ch] = std::min(lo[ch], s[i].c[ch]);
      hi[ch] = std::max(hi[ch], s[i].c[ch]);
    }
  int best = 0;
  for (int ch = 1; ch < 3; ++ch)
    if (hi[ch] - lo[ch] > hi[best] - lo[best]) best = ch;
  *spread = hi[best] - lo[best];
  return best;
}

// Starting at first keeps reserved black from being matched. An entry must exist there, which
// holds whenever some pixel is not black; ties go to the lower index.
int Nearest(const std::vector<Colour>& palette, const float* c, int first) {
  int best = first;
  float bestD = 1e30f;
  for (int i = first; i < static_cast<int>(palette.size()); ++i) {
    const float* p = palette[static_cast<std::size_t>(i)].c;
    // Green weighs most, as the eye (and RGB565) resolve it best.
    float d = 3 * (p[0] - c[0]) * (p[0] - c[0]) + 4 * (p[1] - c[1]) * (p[1] - c[1]) + 2 * (p[2] - c[2]) * (p[2] - c[2]);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

bool IsBlack(const Rgb& c) { return c.r <= 0 && c.g <= 0 && c.b <= 0; }

}  // namespace

IndexedImage Quantise(const Canvas& canvas, const QuantiseOptions& options) {
  IndexedImage out;
  out.width = canvas.width;
  out.height = canvas.height;
  out.indices.assign(canvas.pixels.size(), 0);
  // The upper limit makes an index fit a byte; the lower one leaves room for a colour besides
  // reserved black.
  const int colours = std::clamp(options.colours, 2, 256);
  const int first = options.reserveBlack ? 1 : 0;

  // Samples: every pixel (black ones left out when black is reserved).
  std::vector<Colour> samples;
  samples.reserve(canvas.pixels.size());
  for (const Rgb& p : canvas.pixels) {
    if (options.reserveBlack && IsBlack(p)) continue;
    Rgb c = Clamp(p);
    samples.push_back({{c.r, c.g, c.b}});
  }

  // Median cut: split the box with the widest channel spread at its median.
  std::vector<Box> boxes;
  if (!samples.empty()) boxes.push_back({0, samples.size()});
  // Each pass adds one box, so 256 colours with black reserved stop at 255 boxes.
  while (static_cast<int>(boxes.size()) < colours - first) {
    int pick = -1, channel = 0;
    float widest = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      float spread;
      int ch = WidestChannel(samples, boxes[b], &spread);
      // Weight by population so busy regions get more entries.
      float score = spread * std::sqrt(static_cast<float>(boxes[b].end - boxes[b].begin));
      if (score > widest) {
        widest = score;
        pick = static_cast<int>(b);
        channel = ch;
      }
    }
    // The boxes left each hold a single colour, so the palette ends up shorter than requested.
    if (pick < 0 || widest <= 0) break;
    Box box = boxes[static_cast<std::size_t>(pick)];
    // With at least two samples neither half is empty: five split into two and three.
    std::size_t mid = box.begin + (box.end - box.begin) / 2;
    // Partitions around the median without a full sort. Samples lose their pixel order here, so
    // the mapping below reads the canvas again.
    std::nth_element(samples.begin() + static_cast<std::ptrdiff_t>(box.begin),
                     samples.begin() + static_cast<std::ptrdiff_t>(mid),
                     samples.begin() + static_cast<std::ptrdiff_t>(box.end),
                     [channel](const Colour& a, const Colour& b) { return a.c[channel] < b.c[channel]; });
    boxes[static_cast<std::size_t>(pick)] = {box.begin, mid};
    boxes.push_back({mid, box.end});
  }

  std::vector<Colour> palette(static_cast<std::size_t>(first), Colour{{0, 0, 0}});
  for (const Box& b : boxes) {
    double sum[3] = {0, 0, 0};
    for (std::size_t i = b.begin; i < b.end; ++i)
      for (int ch = 0; ch < 3; ++ch) sum[ch] += samples[i].c[ch];
    double n = static_cast<double>(b.end - b.begin);
    palette.push_back(
        {{static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)}});
  }
  // Reached when the canvas has no pixels and black is not reserved.
  if (palette.empty()) palette.push_back({{0, 0, 0}});

  // A few rounds of k-means over a regular subset of the samples.
  const std::size_t stride = std::max<std::size_t>(1, samples.size() / 32768);
  for (int round = 0; round < 3 && !samples.empty(); ++round) {
    // Four slots per entry: three channel sums and a count.
    std::vector<double> sum(palette.size() * 4, 0.0);
    for (std::size_t i = 0; i < samples.size(); i += stride) {
      std::size_t k = static_cast<std::size_t>(Nearest(palette, samples[i].c, first));
      for (int ch = 0; ch < 3; ++ch) sum[k * 4 + ch] += samples[i].c[ch];
      sum[k * 4 + 3] += 1;
    }
    // Starts past reserved black so that it stays exact. An entry that attracted no samples keeps
    // its colour, which also avoids dividing by zero.
    for (std::size_t k = static_cast<std::size_t>(first); k < palette.size(); ++k)
      if (sum[k * 4 + 3] > 0)
        for (int ch = 0; ch < 3; ++ch) palette[k].c[ch] = static_cast<float>(sum[k * 4 + ch] / sum[k * 4 + 3]);
  }

  // Entries beyond the palette's length keep their initial zeros.
  for (std::size_t k = 0; k < palette.size(); ++k)
    for (int ch = 0; ch < 3; ++ch)
      out.palette[k * 3 + ch] = static_cast<std::uint8_t>(std::lround(Clamp01(palette[k].c[ch]) * 255.0f));
  // Map against the palette as it will be stored.
  for (std::size_t k = 0; k < palette.size(); ++k)
    for (int ch = 0; ch < 3; ++ch) palette[k].c[ch] = static_cast<float>(out.palette[k * 3 + ch]) / 255.0f;

  const int w = canvas.width, h = canvas.height;
  std::vector<float> cur(static_cast<std::size_t>(w + 2) * 3, 0.0f), next(cur.size(), 0.0f);
  for (int y = 0; y < h; ++y) {
    bool forward = (y & 1) == 0;
    int step = forward ? 1 : -1;
    for (int k = 0; k < w; ++k) {
      int x = forward ? k : w - 1 - k;
      std::size_t at = static_cast<std::size_t>(y) * w + x;
      const Rgb& p = canvas.pixels[at];
      // A black pixel takes no error and passes none on; what its neighbours sent it is dropped,
      // so painted black keeps clean edges.
      if (options.reserveBlack && IsBlack(p)) {
        out.indices[at] = 0;
        continue;
      }
      Rgb c = Clamp(p);
      float want[3] = {c.r, c.g, c.b};
      std::size_t e = static_cast<std::size_t>(x + 1) * 3;
      // Clamping after the error is added bounds what is passed on, so colours outside the
      // palette's reach cannot build up a growing debt.
      if (options.dither)
        for (int ch = 0; ch < 3; ++ch) want[ch] = Clamp01(want[ch] + cur[e + ch]);
      int index = Nearest(palette, want, first);
      out.indices[at] = static_cast<std::uint8_t>(index);
      if (!options.dither) continue;
      for (int ch = 0; ch < 3; ++ch) {
        // Error is in 0 to 1 units against the stored colour, and its four shares add up to the
        // whole.
        float err = want[ch] - palette[static_cast<std::size_t>(index)].c[ch];
        cur[static_cast<std::size_t>(x + 1 + step) * 3 + ch] += err * (7.0f / 16.0f);
        next[static_cast<std::size_t>(x + 1 - step) * 3 + ch] += err * (3.0f / 16.0f);
        next[e + ch] += err * (5.0f / 16.0f);
        next[static_cast<std::size_t>(x + 1 + step) * 3 + ch] += err * (1.0f / 16.0f);
      }
    }
    // The row below becomes current, and the used row is emptied to collect errors for the one
    // after.
    cur.swap(next);
    std::fill(next.begin(), next.end(), 0.0f);
  }
  return out;
}

}  // namespace art

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
