#include "PaletteArt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace datagen {
namespace {

// The display's own entries: the usual twenty colours of a palette display.
constexpr u8 FixedLow[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
                                {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
constexpr u8 FixedHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                 {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
constexpr i32 FirstFree = 10;
constexpr i32 FreeCount = 236;
// Colours every picture set needs exactly: black, white and a ramp of greys.
constexpr u8 Anchors[][3] = {{0, 0, 0}, {255, 255, 255}, {32, 32, 32}, {64, 64, 64}, {96, 96, 96},
                             {128, 128, 128}, {160, 160, 160}, {192, 192, 192}, {224, 224, 224}};
constexpr i32 AnchorCount = sizeof Anchors / sizeof Anchors[0];
// How much each channel's differences count when splitting colour boxes.
constexpr f64 AxisWeight[3] = {1.0, 1.25, 0.7};

struct Bin {
  f64 weight;
  f64 sum[3];
  f64 centre[3];
};

struct ColourBox {
  std::vector<i32> bins;
  f64 error;  // weighted squared spread around the box's mean
};

f64 BoxError(const std::vector<Bin>& bins, const std::vector<i32>& members) {
  f64 w = 0;
  f64 s[3] = {0, 0, 0};
  f64 q = 0;
  for (i32 i : members) {
    const Bin& b = bins[static_cast<size_t>(i)];
    w += b.weight;
    for (i32 k = 0; k < 3; ++k) {
      s[k] += b.weight * b.centre[k] * AxisWeight[k];
      q += b.weight * b.centre[k] * b.centre[k] * AxisWeight[k] * AxisWeight[k];
    }
  }
  if (w <= 0) return 0;
  return q - (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / w;
}

// Splits a box in two along the axis and at the place that leave the least error.
bool SplitBox(const std::vector<Bin>& bins, ColourBox* box, ColourBox* second) {
  if (box->bins.size() < 2) return false;
  f64 bestError = 1e300;
  i32 bestAxis = -1;
  size_t bestCut = 0;
  std::vector<i32> order = box->bins;
  for (i32 axis = 0; axis < 3; ++axis) {
    std::stable_sort(order.begin(), order.end(), [&](i32 a, i32 b) {
      return bins[static_cast<size_t>(a)].centre[axis] < bins[static_cast<size_t>(b)].centre[axis];
    });
    // Prefix sums give the error of every cut in one pass.
    size_t n = order.size();
    std::vector<f64> w(n + 1, 0), q(n + 1, 0);
    std::vector<std::array<f64, 3>> s(n + 1, {0, 0, 0});
    for (size_t i = 0; i < n; ++i) {
      const Bin& b = bins[static_cast<size_t>(order[i])];
      w[i + 1] = w[i] + b.weight;
      f64 qq = 0;
      for (i32 k = 0; k < 3; ++k) {
        s[i + 1][k] = s[i][k] + b.weight * b.centre[k] * AxisWeight[k];
        qq += b.weight * b.centre[k] * b.centre[k] * AxisWeight[k] * AxisWeight[k];
      }
      q[i + 1] = q[i] + qq;
    }
    for (size_t cut = 1; cut < n; ++cut) {
      const Bin& last = bins[static_cast<size_t>(order[cut - 1])];
      const Bin& next = bins[static_cast<size_t>(order[cut])];
      if (last.centre[axis] == next.centre[axis]) continue;
      f64 wa = w[cut];
      f64 wb = w[n] - w[cut];
      if (wa <= 0 || wb <= 0) continue;
      f64 ea = q[cut] - (s[cut][0] * s[cut][0] + s[cut][1] * s[cut][1] + s[cut][2] * s[cut][2]) / wa;
      f64 sb[3] = {s[n][0] - s[cut][0], s[n][1] - s[cut][1], s[n][2] - s[cut][2]};
      f64 eb = (q[n] - q[cut]) - (sb[0] * sb[0] + sb[1] * sb[1] + sb[2] * sb[2]) / wb;
      if (ea + eb < bestError) {
        bestError = ea + eb;
        bestAxis = axis;
        bestCut = cut;
      }
    }
  }
  if (bestAxis < 0) return false;
  std::stable_sort(order.begin(), order.end(), [&](i32 a, i32 b) {
    return bins[static_cast<size_t>(a)].centre[bestAxis] < bins[static_cast<size_t>(b)].centre[bestAxis];
  });
  second->bins.assign(order.begin() + static_cast<std::ptrdiff_t>(bestCut), order.end());
  box->bins.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(bestCut));
  box->error = BoxError(bins, box->bins);
  second->error = BoxError(bins, second->bins);
  return true;
}

}  // namespace

PaletteBytes768 BuildGamePalette(const std::vector<PaletteSample>& samples) {
  // A histogram of 6 bits per channel with the true mean of each bin.
  std::vector<Bin> hist(1u << 18, Bin{0, {0, 0, 0}, {0, 0, 0}});
  for (const PaletteSample& s : samples) {
    const Image& img = *s.image;
    for (i32 y = 0; y < img.height; y += s.step) {
      for (i32 x = 0; x < img.width; x += s.step) {
        u32 hex = ToHex(img.At(x, y));
        u32 r = hex >> 16;
        u32 g = (hex >> 8) & 255;
        u32 b = hex & 255;
        Bin& bin = hist[((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2)];
        bin.weight += 1.0;
        bin.sum[0] += r;
        bin.sum[1] += g;
        bin.sum[2] += b;
      }
    }
  }
  std::vector<Bin> bins;
  for (Bin& b : hist) {
    if (b.weight <= 0) continue;
    for (i32 k = 0; k < 3; ++k) b.centre[k] = b.sum[k] / b.weight;
    // Rare colours count a little more, so small bright details keep their own entries.
    b.weight = std::sqrt(b.weight);
    bins.push_back(b);
  }
  i32 wanted = FreeCount - AnchorCount;
  std::vector<ColourBox> boxes;
  {
    ColourBox all;
    for (i32 i = 0; i < static_cast<i32>(bins.size()); ++i) all.bins.push_back(i);
    all.error = BoxError(bins, all.bins);
    if (!all.bins.empty()) boxes.push_back(std::move(all));
  }
  while (static_cast<i32>(boxes.size()) < wanted) {
    i32 worst = -1;
    for (i32 i = 0; i < static_cast<i32>(boxes.size()); ++i) {
      if (boxes[static_cast<size_t>(i)].bins.size() < 2) continue;
      if (worst < 0 || boxes[static_cast<size_t>(i)].error > boxes[static_cast<size_t>(worst)].error) worst = i;
    }
    if (worst < 0) break;
    ColourBox second;
    if (!SplitBox(bins, &boxes[static_cast<size_t>(worst)], &second)) {
      boxes[static_cast<size_t>(worst)].error = -1;  // cannot be split; never chosen again
      continue;
    }
    boxes.push_back(std::move(second));
  }
  std::vector<std::array<f64, 3>> centres;
  for (i32 a = 0; a < AnchorCount; ++a) centres.push_back({f64(Anchors[a][0]), f64(Anchors[a][1]), f64(Anchors[a][2])});
  for (const ColourBox& box : boxes) {
    f64 w = 0;
    std::array<f64, 3> c{0, 0, 0};
    for (i32 i : box.bins) {
      const Bin& b = bins[static_cast<size_t>(i)];
      w += b.weight;
      for (i32 k = 0; k < 3; ++k) c[k] += b.weight * b.centre[k];
    }
    if (w > 0) centres.push_back({c[0] / w, c[1] / w, c[2] / w});
  }
  // A few rounds of k-means; the anchors stay where they are.
  std::vector<i32> owner(bins.size(), 0);
  for (i32 round = 0; round < 4; ++round) {
    for (size_t i = 0; i < bins.size(); ++i) {
      f64 best = 1e300;
      for (size_t c = 0; c < centres.size(); ++c) {
        f64 d = 0;
        for (i32 k = 0; k < 3; ++k) {
          f64 e = (bins[i].centre[k] - centres[c][k]) * AxisWeight[k];
          d += e * e;
        }
        if (d < best) {
          best = d;
          owner[i] = static_cast<i32>(c);
        }
      }
    }
    std::vector<std::array<f64, 4>> acc(centres.size(), {0, 0, 0, 0});
    for (size_t i = 0; i < bins.size(); ++i) {
      auto& a = acc[static_cast<size_t>(owner[i])];
      for (i32 k = 0; k < 3; ++k) a[k] += bins[i].weight * bins[i].centre[k];
      a[3] += bins[i].weight;
    }
    for (size_t c = AnchorCount; c < centres.size(); ++c) {
      if (acc[c][3] > 0) centres[c] = {acc[c][0] / acc[c][3], acc[c][1] / acc[c][3], acc[c][2] / acc[c][3]};
    }
  }
  // Rounded, without repeats, padded with greys when the pictures had few colours.
  std::vector<std::array<u8, 3>> entries;
  auto addEntry = [&](i32 r, i32 g, i32 b) {
    std::array<u8, 3> e{static_cast<u8>(std::clamp(r, 0, 255)), static_cast<u8>(std::clamp(g, 0, 255)), static_cast<u8>(std::clamp(b, 0, 255))};
    for (i32 tries = 0; std::find(entries.begin(), entries.end(), e) != entries.end() && tries < 64; ++tries) {
      e[static_cast<size_t>(tries % 3)] = static_cast<u8>(e[static_cast<size_t>(tries % 3)] ^ (1 + tries / 3));
    }
    if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
  };
  for (const auto& c : centres) {
    if (static_cast<i32>(entries.size()) >= FreeCount) break;
    addEntry(static_cast<i32>(std::lround(c[0])), static_cast<i32>(std::lround(c[1])), static_cast<i32>(std::lround(c[2])));
  }
  for (i32 g = 0; static_cast<i32>(entries.size()) < FreeCount; ++g) addEntry((g * 37) % 256, (g * 37) % 256, (g * 37) % 256);
  // Darkest first: a tidy palette and stable indices.
  std::stable_sort(entries.begin(), entries.end(), [](const std::array<u8, 3>& a, const std::array<u8, 3>& b) {
    i32 la = a[0] * 299 + a[1] * 587 + a[2] * 114;
    i32 lb = b[0] * 299 + b[1] * 587 + b[2] * 114;
    if (la != lb) return la < lb;
    return a < b;
  });
  PaletteBytes768 pal{};
  for (i32 i = 0; i < 10; ++i) {
    for (i32 k = 0; k < 3; ++k) {
      pal[static_cast<size_t>(i * 3 + k)] = FixedLow[i][k];
      pal[static_cast<size_t>((246 + i) * 3 + k)] = FixedHigh[i][k];
    }
  }
  for (i32 i = 0; i < FreeCount; ++i) {
    for (i32 k = 0; k < 3; ++k) pal[static_cast<size_t>((FirstFree + i) * 3 + k)] = entries[static_cast<size_t>(i)][static_cast<size_t>(k)];
  }
  return pal;
}

u8 NearestGameColour(const PaletteBytes768& palette, u32 r, u32 g, u32 b) {
  u32 best = 0xFFFFFFFFu;
  u8 index = FirstFree;
  for (i32 i = FirstFree; i < FirstFree + FreeCount; ++i) {
    const u8* e = &palette[static_cast<size_t>(i * 3)];
    u32 d = static_cast<u32>(std::abs(static_cast<i32>(e[0]) - static_cast<i32>(r)) + std::abs(static_cast<i32>(e[1]) - static_cast<i32>(g)) +
                             std::abs(static_cast<i32>(e[2]) - static_cast<i32>(b)));
    if (d < best) {
      best = d;
      index = static_cast<u8>(i);
      if (d == 0) break;
    }
  }
  return index;
}

u8 NearestGameColour(const PaletteBytes768& palette, Colour c) {
  u32 hex = ToHex(c);
  return NearestGameColour(palette, hex >> 16, (hex >> 8) & 255, hex & 255);
}

}  // namespace datagen
