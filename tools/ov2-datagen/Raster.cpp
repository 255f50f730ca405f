/*
 * Provides the drawing base: float images, coverage masks and the operations between them. Shapes
 * are described by signed distance functions, negative inside, which ShapeMask turns into
 * antialiased coverage from 0 to 1. Masks carry their own position in picture coordinates, so they
 * can be combined, grown, blurred or dilated before a paint or light function applies them to an
 * image. Colours may rise above 1 while light is added up and are clamped only on conversion to
 * bytes.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace datagen {

Colour Hex(u32 rgb) {
  return {static_cast<f32>((rgb >> 16) & 255) / 255.0f, static_cast<f32>((rgb >> 8) & 255) / 255.0f,
          static_cast<f32>(rgb & 255) / 255.0f};
}

f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clamps before scaling, since summed light can exceed 1 and would spill into the neighbouring
// channel in ToHex. Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
static u32 ChannelByte(f32 v) { return static_cast<u32>(Clamp01(v) * 255.0f + 0.5f); }

u32 ToHex(Colour c) { return (ChannelByte(c.r) << 16) | (ChannelByte(c.g) << 8) | ChannelByte(c.b); }

f32 Length(f32 x, f32 y) { return std::sqrt(x * x + y * y); }

f32 Luma(Colour c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// The edges may be given in reverse to get a falling step: with edges 1 and 0, v = 0.25 gives t =
// 0.75 and a result of about 0.84. They must differ, as their distance is the divisor.
f32 SmoothStep(f32 edge0, f32 edge1, f32 v) {
  f32 t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

Box Inset(Box b, f32 d) { return {b.x0 + d, b.y0 + d, b.x1 - d, b.y1 - d}; }

Image::Image(i32 w, i32 h, Colour fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

// Pixel centres lie at half coordinates, hence the shift by 0.5 before the bilinear blend. An x of
// 1.0 falls midway between pixels 0 and 1 and mixes them equally. Positions beyond the border take
// the edge pixels' colour. The image must not be empty.
Colour Image::Sample(f32 x, f32 y) const {
  x -= 0.5f;
  y -= 0.5f;
  x = std::clamp(x, 0.0f, static_cast<f32>(width - 1));
  y = std::clamp(y, 0.0f, static_cast<f32>(height - 1));
  i32 x0 = static_cast<i32>(x);
  i32 y0 = static_cast<i32>(y);
  i32 x1 = std::min(x0 + 1, width - 1);
  i32 y1 = std::min(y0 + 1, height - 1);
  f32 fx = x - static_cast<f32>(x0);
  f32 fy = y - static_cast<f32>(y0);
  Colour top = Mix(At(x0, y0), At(x1, y0), fx);
  Colour bottom = Mix(At(x0, y1), At(x1, y1), fx);
  return Mix(top, bottom, fy);
}

Mask::Mask(i32 x0, i32 y0, i32 w, i32 h)
    : x(x0), y(y0), width(std::max(w, 0)), height(std::max(h, 0)),
      alpha(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 0.0f) {}

// Takes picture coordinates and reads 0 outside the mask, which lets CombineMasks and Dilate look
// past its borders without checks of their own.
f32 Mask::At(i32 px, i32 py) const {
  if (px < x || py < y || px >= x + width || py >= y + height) return 0.0f;
  return alpha[static_cast<size_t>(py - y) * width + (px - x)];
}

f32 SdCircle(f32 x, f32 y, f32 cx, f32 cy, f32 r) { return Length(x - cx, y - cy) - r; }

// Measures to a box shrunk by the radius, then subtracts the radius again, which rounds the
// corners. For a box from 0 to 10 with radius 2, the centre gives -3 - 2 = -5, its distance to the
// nearest side.
f32 SdRoundBox(f32 x, f32 y, Box b, f32 radius) {
  f32 cx = (b.x0 + b.x1) * 0.5f;
  f32 cy = (b.y0 + b.y1) * 0.5f;
  f32 hx = (b.x1 - b.x0) * 0.5f - radius;
  f32 hy = (b.y1 - b.y0) * 0.5f - radius;
  f32 qx = std::fabs(x - cx) - hx;
  f32 qy = std::fabs(y - cy) - hy;
  f32 outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
  f32 inside = std::min(std::max(qx, qy), 0.0f);
  return outside + inside - radius;
}

f32 SdSegment(f32 x, f32 y, Point a, Point b, f32 halfWidth) {
  f32 px = x - a.x;
  f32 py = y - a.y;
  f32 bx = b.x - a.x;
  f32 by = b.y - a.y;
  f32 len2 = bx * bx + by * by;
  // Clamping the projection keeps the nearest point between the ends, which gives the line round
  // caps. If both ends coincide, h stays 0 and the shape is a circle around a.
  f32 h = len2 > 0.0f ? Clamp01((px * bx + py * by) / len2) : 0.0f;
  return Length(px - bx * h, py - by * h) - halfWidth;
}

// Keeps the smallest squared distance to any edge and takes a single root at the end. The outline
// closes from the last point to the first, and either winding works. Fewer than three points count
// as infinitely far, so the mask is empty. Neighbouring points must differ, because the squared
// edge length is a divisor.
f32 SdPolygon(f32 x, f32 y, const std::vector<Point>& v) {
  size_t n = v.size();
  if (n < 3) return 1e9f;
  f32 d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
  f32 s = 1.0f;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    f32 ex = v[j].x - v[i].x;
    f32 ey = v[j].y - v[i].y;
    f32 wx = x - v[i].x;
    f32 wy = y - v[i].y;
    f32 h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    f32 bx = wx - ex * h;
    f32 by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    bool c1 = y >= v[i].y;
    bool c2 = y < v[j].y;
    bool c3 = ex * wy > ey * wx;
    // Each edge that crosses the pixel's row on one particular side flips the sign; an odd number
    // of flips means inside. Treating one end as inclusive and the other as exclusive avoids
    // counting a shared corner twice.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

f32 SdEllipse(f32 x, f32 y, f32 cx, f32 cy, f32 rx, f32 ry) {
  // Scaled-circle distance, corrected by the gradient length: exact enough for edges.
  f32 dx = (x - cx) / rx;
  f32 dy = (y - cy) / ry;
  f32 k = Length(dx, dy);
  f32 gx = dx / rx;
  f32 gy = dy / ry;
  f32 g = Length(gx, gy);
  // At the centre the gradient vanishes and the division would fail; the nearest edge there is the
  // shorter half-axis away.
  if (g < 1e-6f) return -std::min(rx, ry);
  return (k - 1.0f) * k / g;
}

Mask ShapeMask(Box bounds, const Sdf& sdf, f32 feather) {
  i32 x0 = static_cast<i32>(std::floor(bounds.x0)) - 1;
  i32 y0 = static_cast<i32>(std::floor(bounds.y0)) - 1;
  i32 x1 = static_cast<i32>(std::ceil(bounds.x1)) + 1;
  i32 y1 = static_cast<i32>(std::ceil(bounds.y1)) + 1;
  Mask m(x0, y0, x1 - x0, y1 - y0);
  f32 inv = 1.0f / feather;
  // Blocks whose centre lies well inside or outside the shape are filled whole: a distance
  // changes by at most the distance moved, so no pixel of such a block is on the edge.
  constexpr i32 Block = 8;
  // The farthest pixel centre in a full block is about 4.95 from the block's centre. The reach of
  // 9.75 plus the feather is larger, leaving some room for functions such as SdEllipse whose
  // distances are only approximate. A wider feather needs a wider reach, because its ramp extends
  // further from the edge.
  const f32 reach = (static_cast<f32>(Block) * 0.75f + 0.5f) * 1.5f + feather;
  for (i32 by = y0; by < y1; by += Block) {
    for (i32 bx = x0; bx < x1; bx += Block) {
      i32 ex = std::min(bx + Block, x1);
      i32 ey = std::min(by + Block, y1);
      f32 centre = sdf(static_cast<f32>(bx + ex) * 0.5f, static_cast<f32>(by + ey) * 0.5f);
      if (centre > reach || centre < -reach) {
        f32 v = centre > 0.0f ? 0.0f : 1.0f;
        for (i32 py = by; py < ey; ++py) {
          for (i32 px = bx; px < ex; ++px) m.Ref(px, py) = v;
        }
        continue;
      }
      for (i32 py = by; py < ey; ++py) {
        for (i32 px = bx; px < ex; ++px) {
          f32 d = sdf(static_cast<f32>(px) + 0.5f, static_cast<f32>(py) + 0.5f);
          // The ramp is centred on the edge and as wide as the feather. With a feather of 1, a
          // distance of 0 gives 0.5 and 0.25 outside gives 0.25. The feather must not be 0.
          m.Ref(px, py) = Clamp01(0.5f - d * inv);
        }
      }
    }
  }
  return m;
}

static Mask CombineMasks(const Mask& a, const Mask& b, i32 mode) {
  i32 x0 = std::min(a.x, b.x);
  i32 y0 = std::min(a.y, b.y);
  i32 x1 = std::max(a.x + a.width, b.x + b.width);
  i32 y1 = std::max(a.y + a.height, b.y + b.height);
  if (mode != 0) {  // the result lies within a
    x0 = a.x;
    y0 = a.y;
    x1 = a.x + a.width;
    y1 = a.y + a.height;
  }
  Mask m(x0, y0, x1 - x0, y1 - y0);
  for (i32 py = y0; py < y1; ++py) {
    for (i32 px = x0; px < x1; ++px) {
      f32 va = a.At(px, py);
      f32 vb = b.At(px, py);
      // For coverages 0.8 and 0.5, union gives 0.8, while subtraction and multiplication both give
      // 0.4.
      f32 v = mode == 0 ? std::max(va, vb) : (mode == 1 ? va * (1.0f - vb) : va * vb);
      m.Ref(px, py) = v;
    }
  }
  return m;
}

Mask Union(const Mask& a, const Mask& b) { return CombineMasks(a, b, 0); }
Mask Subtract(const Mask& a, const Mask& b) { return CombineMasks(a, b, 1); }
Mask Multiply(const Mask& a, const Mask& b) { return CombineMasks(a, b, 2); }

// Adds an empty margin without spreading the shape, moving the origin so that the ink stays in
// place in the picture. Glow and Dilate need this room for what they spread outwards.
Mask Grow(const Mask& m, i32 margin) {
  Mask g(m.x - margin, m.y - margin, m.width + 2 * margin, m.height + 2 * margin);
  for (i32 py = 0; py < m.height; ++py) {
    std::copy_n(&m.alpha[static_cast<size_t>(py) * m.width], m.width,
                &g.alpha[static_cast<size_t>(py + margin) * g.width + margin]);
  }
  return g;
}

// One running-sum box blur along rows (step 1) or columns (step width), edges held at 0.
static void BoxBlurLine(f32* data, i32 count, i32 stride, i32 radius, std::vector<f32>* scratch) {
  scratch->assign(static_cast<size_t>(count), 0.0f);
  f32 sum = 0.0f;
  f32 inv = 1.0f / static_cast<f32>(2 * radius + 1);
  // Starts before the first element so that the window is already filled when output begins. Each
  // step adds one value and drops one, so the cost doesn't depend on the radius. With radius 1,
  // the values 0, 3, 0 become 1, 1, 1. Results go to the scratch line because the original values
  // are still needed for subtraction.
  for (i32 i = -radius; i < count + radius; ++i) {
    i32 add = i + radius;
    i32 sub = i - radius - 1;
    if (add >= 0 && add < count) sum += data[static_cast<size_t>(add) * stride];
    if (sub >= 0 && sub < count) sum -= data[static_cast<size_t>(sub) * stride];
    if (i >= 0 && i < count) (*scratch)[static_cast<size_t>(i)] = sum * inv;
  }
  for (i32 i = 0; i < count; ++i) data[static_cast<size_t>(i) * stride] = (*scratch)[static_cast<size_t>(i)];
}

// Three box passes come close to a Gaussian. Each spreads by the radius, so ink can travel three
// radii; without that much margin the blur is cut off at the mask's border.
void BlurMask(Mask* m, i32 radius) {
  if (radius < 1 || m->width == 0 || m->height == 0) return;
  std::vector<f32> scratch;
  for (i32 pass = 0; pass < 3; ++pass) {
    for (i32 row = 0; row < m->height; ++row) {
      BoxBlurLine(&m->alpha[static_cast<size_t>(row) * m->width], m->width, 1, radius, &scratch);
    }
    for (i32 col = 0; col < m->width; ++col) BoxBlurLine(&m->alpha[static_cast<size_t>(col)], m->height, m->width, radius, &scratch);
  }
}

Mask Dilate(const Mask& m, f32 r) {
  i32 ri = static_cast<i32>(std::ceil(r));
  Mask g = Grow(m, ri + 1);
  Mask out(g.x, g.y, g.width, g.height);
  for (i32 py = g.y; py < g.y + g.height; ++py) {
    for (i32 px = g.x; px < g.x + g.width; ++px) {
      f32 best = 0.0f;
      for (i32 dy = -ri; dy <= ri && best < 1.0f; ++dy) {
        for (i32 dx = -ri; dx <= ri; ++dx) {
          f32 d = Length(static_cast<f32>(dx), static_cast<f32>(dy));
          if (d > r + 0.5f) continue;
          // Neighbours count fully up to r - 0.5 and fade to nothing at r + 0.5, which keeps the
          // widened edge smooth. For r = 2.5 that means full weight up to 2 and none at 3.
          f32 w = Clamp01(r + 0.5f - d);
          best = std::max(best, g.At(px + dx, py + dy) * w);
        }
      }
      out.Ref(px, py) = best;
    }
  }
  return out;
}

Mask Scaled(const Mask& m, f32 k) {
  Mask s = m;
  for (f32& a : s.alpha) a = Clamp01(a * k);
  return s;
}

void Fill(Image* img, const std::function<Colour(i32, i32)>& shader) {
  for (i32 y = 0; y < img->height; ++y) {
    for (i32 x = 0; x < img->width; ++x) img->At(x, y) = shader(x, y);
  }
}

// Clips the mask to the image, so shapes may hang over the border. The shader receives picture
// coordinates and is called only where there is coverage.
void PaintShaded(Image* img, const Mask& m, const std::function<Colour(i32, i32)>& shader, f32 opacity) {
  i32 x0 = std::max(m.x, 0);
  i32 y0 = std::max(m.y, 0);
  i32 x1 = std::min(m.x + m.width, img->width);
  i32 y1 = std::min(m.y + m.height, img->height);
  for (i32 y = y0; y < y1; ++y) {
    for (i32 x = x0; x < x1; ++x) {
      f32 a = m.alpha[static_cast<size_t>(y - m.y) * m.width + (x - m.x)] * opacity;
      if (a <= 0.0f) continue;
      Colour& p = img->At(x, y);
      p = Mix(p, shader(x, y), a);
    }
  }
}

void Paint(Image* img, const Mask& m, Colour c, f32 opacity) {
  PaintShaded(img, m, [c](i32, i32) { return c; }, opacity);
}

// Adds instead of blending, so it can only brighten with positive colours, and overlapping lights
// build up beyond 1.
void AddLight(Image* img, const Mask& m, Colour c, f32 strength) {
  i32 x0 = std::max(m.x, 0);
  i32 y0 = std::max(m.y, 0);
  i32 x1 = std::min(m.x + m.width, img->width);
  i32 y1 = std::min(m.y + m.height, img->height);
  for (i32 y = y0; y < y1; ++y) {
    for (i32 x = x0; x < x1; ++x) {
      f32 a = m.alpha[static_cast<size_t>(y - m.y) * m.width + (x - m.x)] * strength;
      if (a <= 0.0f) continue;
      img->At(x, y) = img->At(x, y) + c * a;
    }
  }
}

void Glow(Image* img, const Mask& m, Colour c, i32 radius, f32 strength) {
  // Three radii are what the blur can spread, with two pixels to spare, so the glow ends without a
  // hard border.
  Mask g = Grow(m, radius * 3 + 2);
  BlurMask(&g, radius);
  AddLight(img, g, c, strength);
}

void BlurImage(Image* img, i32 radius) {
  Mask channel(0, 0, img->width, img->height);
  for (i32 k = 0; k < 3; ++k) {
    for (size_t i = 0; i < img->pixels.size(); ++i) {
      const Colour& p = img->pixels[i];
      channel.alpha[i] = k == 0 ? p.r : (k == 1 ? p.g : p.b);
    }
    // Edges are held by blurring a copy padded with the edge pixels' own values.
    Mask padded = Grow(channel, radius * 3);
    for (i32 y = 0; y < padded.height; ++y) {
      for (i32 x = 0; x < padded.width; ++x) {
        i32 sx = std::clamp(x - radius * 3, 0, img->width - 1);
        i32 sy = std::clamp(y - radius * 3, 0, img->height - 1);
        padded.alpha[static_cast<size_t>(y) * padded.width + x] = channel.alpha[static_cast<size_t>(sy) * img->width + sx];
      }
    }
    BlurMask(&padded, radius);
    for (i32 y = 0; y < img->height; ++y) {
      for (i32 x = 0; x < img->width; ++x) {
        // Growing moved the padded mask's origin to minus three radii, so picture coordinates find
        // the matching pixel directly and the padding is dropped.
        f32 v = padded.At(x, y);
        Colour& p = img->At(x, y);
        (k == 0 ? p.r : (k == 1 ? p.g : p.b)) = v;
      }
    }
  }
}

// Parts of the rectangle outside the source repeat its nearest edge pixels, so the result has the
// requested size in any case.
Image Crop(const Image& src, i32 x, i32 y, i32 w, i32 h) {
  Image out(w, h);
  for (i32 py = 0; py < h; ++py) {
    for (i32 px = 0; px < w; ++px) {
      i32 sx = std::clamp(x + px, 0, src.width - 1);
      i32 sy = std::clamp(y + py, 0, src.height - 1);
      out.At(px, py) = src.At(sx, sy);
    }
  }
  return out;
}

void Blit(Image* dst, const Image& src, i32 x, i32 y) {
  for (i32 py = 0; py < src.height; ++py) {
    i32 dy = y + py;
    if (dy < 0 || dy >= dst->height) continue;
    for (i32 px = 0; px < src.width; ++px) {
      i32 dx = x + px;
      if (dx < 0 || dx >= dst->width) continue;
      dst->At(dx, dy) = src.At(px, py);
    }
  }
}

Image Resize(const Image& src, i32 w, i32 h) {
  Image out(w, h);
  f32 sx = static_cast<f32>(src.width) / static_cast<f32>(w);
  f32 sy = static_cast<f32>(src.height) / static_cast<f32>(h);
  // Interpolates only if neither side shrinks. Otherwise the source pixels under each target pixel
  // are averaged, so that fine detail isn't skipped.
  if (sx <= 1.0f && sy <= 1.0f) {
    for (i32 y = 0; y < h; ++y) {
      for (i32 x = 0; x < w; ++x) {
        out.At(x, y) = src.Sample((static_cast<f32>(x) + 0.5f) * sx, (static_cast<f32>(y) + 0.5f) * sy);
      }
    }
    return out;
  }
  for (i32 y = 0; y < h; ++y) {
    i32 ya = static_cast<i32>(static_cast<f32>(y) * sy);
    // Going from 10 rows to 4, the target rows average source rows 0-1, 2-4, 5-6 and 7-9. The
    // maximum guarantees at least one row when this axis is being enlarged while the other
    // shrinks.
    i32 yb = std::max(ya + 1, static_cast<i32>(static_cast<f32>(y + 1) * sy));
    for (i32 x = 0; x < w; ++x) {
      i32 xa = static_cast<i32>(static_cast<f32>(x) * sx);
      i32 xb = std::max(xa + 1, static_cast<i32>(static_cast<f32>(x + 1) * sx));
      Colour sum{0, 0, 0};
      i32 n = 0;
      for (i32 py = ya; py < yb && py < src.height; ++py) {
        for (i32 px = xa; px < xb && px < src.width; ++px) {
          sum = sum + src.At(px, py);
          ++n;
        }
      }
      out.At(x, y) = n > 0 ? sum * (1.0f / static_cast<f32>(n)) : Colour{0, 0, 0};
    }
  }
  return out;
}

// Packs the pixels in the R, G, B order, top row first, that WritePngRgb takes. Light above 1 is
// cut to 255 here.
std::vector<u8> ToRgb8(const Image& img) {
  std::vector<u8> out(img.pixels.size() * 3);
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    out[i * 3 + 0] = static_cast<u8>(ChannelByte(img.pixels[i].r));
    out[i * 3 + 1] = static_cast<u8>(ChannelByte(img.pixels[i].g));
    out[i * 3 + 2] = static_cast<u8>(ChannelByte(img.pixels[i].b));
  }
  return out;
}

}  // namespace datagen
