// The generator's drawing kit: float RGB pictures, coverage masks made from signed-distance
// shapes, soft glows and blurs, gradients and resampling. Every piece of art of the data set
// is painted with these and converted to 8-bit channels only when it is written.
#pragma once

#include <functional>
#include <vector>

#include "core/Types.h"

namespace datagen {

struct Colour {
  f32 r, g, b;
};

inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, f32 k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Colour Mix(Colour a, Colour b, f32 t) { return a + (b - a) * t; }
// 0xRRGGBB as channels 0..1.
Colour Hex(u32 rgb);
// The colour clamped to 0..1 and rounded to 0xRRGGBB.
u32 ToHex(Colour c);
f32 Luma(Colour c);
// The length of (x, y) (plain square root: the shapes need no overflow care).
f32 Length(f32 x, f32 y);
f32 Clamp01(f32 v);
f32 SmoothStep(f32 edge0, f32 edge1, f32 v);

struct Point {
  f32 x, y;
};

// An axis-aligned box in pixel coordinates: x0, y0 inclusive edges, x1, y1 exclusive.
struct Box {
  f32 x0, y0, x1, y1;
};
Box Inset(Box b, f32 d);

struct Image {
  i32 width = 0;
  i32 height = 0;
  std::vector<Colour> pixels;

  Image() = default;
  Image(i32 w, i32 h, Colour fill = {0, 0, 0});
  Colour& At(i32 x, i32 y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Colour& At(i32 x, i32 y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Bilinear sample at a pixel-centre position, clamped to the picture.
  Colour Sample(f32 x, f32 y) const;
};

// Coverage 0..1 over a rectangle given in picture coordinates.
struct Mask {
  i32 x = 0;
  i32 y = 0;
  i32 width = 0;
  i32 height = 0;
  std::vector<f32> alpha;

  Mask() = default;
  Mask(i32 x0, i32 y0, i32 w, i32 h);
  f32 At(i32 px, i32 py) const;  // 0 outside
  f32& Ref(i32 px, i32 py) { return alpha[static_cast<size_t>(py - y) * width + (px - x)]; }
};

// Signed distance in pixels, negative inside.
using Sdf = std::function<f32(f32 x, f32 y)>;

f32 SdCircle(f32 x, f32 y, f32 cx, f32 cy, f32 r);
f32 SdRoundBox(f32 x, f32 y, Box b, f32 radius);
f32 SdSegment(f32 x, f32 y, Point a, Point b, f32 halfWidth);
f32 SdPolygon(f32 x, f32 y, const std::vector<Point>& points);
f32 SdEllipse(f32 x, f32 y, f32 cx, f32 cy, f32 rx, f32 ry);

// Coverage of a shape over the pixels of a bounding box (pixel centres at +0.5), with an
// anti-aliased edge one pixel wide times feather.
Mask ShapeMask(Box bounds, const Sdf& sdf, f32 feather = 1.0f);
// Pointwise union (max), difference (a without b) and product.
Mask Union(const Mask& a, const Mask& b);
Mask Subtract(const Mask& a, const Mask& b);
Mask Multiply(const Mask& a, const Mask& b);
// A copy with room of `margin` pixels on every side.
Mask Grow(const Mask& m, i32 margin);
// Three box blurs of the given radius: close to a Gaussian of sigma about radius.
void BlurMask(Mask* m, i32 radius);
// A mask widened by about r pixels (an outline when the original is subtracted).
Mask Dilate(const Mask& m, f32 r);
Mask Scaled(const Mask& m, f32 k);

// Painting over a picture.
void Fill(Image* img, const std::function<Colour(i32 x, i32 y)>& shader);
void Paint(Image* img, const Mask& m, Colour c, f32 opacity = 1.0f);
void PaintShaded(Image* img, const Mask& m, const std::function<Colour(i32 x, i32 y)>& shader, f32 opacity = 1.0f);
void AddLight(Image* img, const Mask& m, Colour c, f32 strength = 1.0f);
// A soft halo: the mask grown, blurred by radius and added as light.
void Glow(Image* img, const Mask& m, Colour c, i32 radius, f32 strength);
void BlurImage(Image* img, i32 radius);

// Pictures within pictures.
Image Crop(const Image& src, i32 x, i32 y, i32 w, i32 h);
void Blit(Image* dst, const Image& src, i32 x, i32 y);
// Area-averaging downscale or bilinear upscale to w x h.
Image Resize(const Image& src, i32 w, i32 h);

// Channels rounded to bytes, rows top-down, R G B.
std::vector<u8> ToRgb8(const Image& img);

}  // namespace datagen
