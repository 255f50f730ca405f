#include "graphics/DepthMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "GraphicsFixtures.h"
#include "core/ByteOrder.h"
#include "core/Memory.h"

namespace {
// Looks down the negative z axis: camera space is table space; 100 pixels of focal length,
// centred on the design screen; code 0 at depth -1000, code 16384 at depth -100.
TableCamera SimpleCamera() {
  TableCamera c = {};
  c.fx = 100;
  c.fy = 100;
  c.cx = 512;
  c.cy = 384;
  c.m[0] = c.m[4] = c.m[8] = 1;
  c.depth0 = -1000;
  c.depth16384 = -100;
  return c;
}

struct ScopedScreen {
  explicit ScopedScreen(u32 width) { Screen = MakeScreen(width, width * 3 / 4, PixelMode32); }
  ~ScopedScreen() { Screen = {}; }
};

DepthMap MakeMap(i32 width, i32 height, u16 (*code)(i32, i32)) {
  DepthMap m = {};
  m.width = width;
  m.height = height;
  m.size = static_cast<u32>(width * height * 2);
  m.camera = SimpleCamera();
  m.data = static_cast<u16*>(MemAlloc(m.size));
  for (i32 y = 0; y < height; ++y)
    for (i32 x = 0; x < width; ++x) m.data[y * width + x] = code(x, y);
  return m;
}

std::vector<u8> Encoded(const DepthMap& m) {
  u8* bytes = nullptr;
  u32 size = 0;
  EXPECT_EQ(EncodeDepthMap(&m, &bytes, &size), 1);
  std::vector<u8> out(bytes, bytes + size);
  MemFree(bytes);
  return out;
}

std::vector<u8> Encoded(const DepthFrames& f) {
  u8* bytes = nullptr;
  u32 size = 0;
  EXPECT_EQ(EncodeDepthFrames(&f, &bytes, &size), 1);
  std::vector<u8> out(bytes, bytes + size);
  MemFree(bytes);
  return out;
}

DepthFrames MakeFrames(i32 width, i32 height, i32 count, i32 xOrigin, i32 yOrigin) {
  DepthFrames f = {};
  f.width = width;
  f.height = height;
  f.frameCount = count;
  f.frameSize = width * height * 2;
  f.camera = SimpleCamera();
  f.xOrigin = xOrigin;
  f.yOrigin = yOrigin;
  for (i32 k = 0; k < count; ++k) {
    f.frames[k] = static_cast<u16*>(MemAlloc(static_cast<u64>(f.frameSize)));
    for (i32 i = 0; i < width * height; ++i) f.frames[k][i] = static_cast<u16>(1000 * (k + 1) + i);
  }
  return f;
}

}  // namespace

TEST(ProjectToScreen, ProjectsPointsInFrontOfTheCamera) {
  DepthMap map = {};
  map.camera = SimpleCamera();
  struct Case {
    const char* name;
    f32 p[3];
    i32 x, y, depth;
  };
  const Case cases[] = {
      // x = 1 x 100 / -10 + 512, depth = (-10 + 1000) x 16384 / 900 = 18022.4.
      {"in front", {1, 2, -10}, 502, 364, 18022},
      {"z exactly -0.1 is not in front", {0, 0, -0.1f}, OffScreenX, OffScreenY, OffScreenDepth},
      {"z -0.1001 is in front", {0, 0, -0.1001f}, 512, 384, 18202},
      {"behind the camera", {5, 5, 3}, OffScreenX, OffScreenY, OffScreenDepth},
      // 51.25 x 100 / -10 + 512 = -0.5 truncates to 0, not -1.
      {"x truncated toward zero", {51.25f, 0, -10}, 0, 384, 18022},
      // (-1000.05 + 1000) x 16384 / 900 = -0.91 truncates to 0.
      {"depth just beyond code 0", {0, 0, -1000.05f}, 512, 384, 0},
      {"nearer than code 16384", {0, 0, -50}, 512, 384, 17294},
      {"far off to the side is clamped", {1e30f, -1e30f, -10}, -1000000000, 1000000000, 18022},
      {"not a number reaches camera z", {std::numeric_limits<f32>::quiet_NaN(), 0, -10}, OffScreenX, OffScreenY,
       OffScreenDepth},
      {"no z at all", {0, 0, std::numeric_limits<f32>::quiet_NaN()}, OffScreenX, OffScreenY, OffScreenDepth},
  };
  for (const Case& c : cases) {
    i32 x = 1, y = 1, depth = 1;
    ProjectToScreen(c.p, &map, &x, &y, &depth);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
    EXPECT_EQ(depth, c.depth) << c.name;
  }
}

TEST(ProjectToScreen, UsesTheWholeTransform) {
  DepthMap map = {};
  map.camera = SimpleCamera();
  // Camera x = table y, camera y = table x, camera z = -table z - 20.
  f32* m = map.camera.m;
  std::memset(m, 0, sizeof map.camera.m);
  m[1] = 1;    // table x feeds camera y
  m[3] = 1;    // table y feeds camera x
  m[8] = -1;   // table z feeds camera z, negated
  m[11] = -20; // translation in z
  const f32 p[3] = {10, 40, 20};  // camera (40, 10, -40)
  i32 x, y, depth;
  ProjectToScreen(p, &map, &x, &y, &depth);
  EXPECT_EQ(x, 412);  // 40 x 100 / -40 + 512
  EXPECT_EQ(y, 359);  // 10 x 100 / -40 + 384
  EXPECT_EQ(depth, static_cast<i32>((-40.0 + 1000.0) * 16384.0 / 900.0));
}

TEST(DepthMapFile, RoundTripsAtTheDesignScale) {
  ScopedScreen screen(1024);
  DepthMap map = MakeMap(1024, 768, [](i32 x, i32 y) { return static_cast<u16>(x * 13 + y * 7); });
  map.camera.reserved = std::numeric_limits<f32>::infinity();  // not used, not checked
  const std::vector<u8> file = Encoded(map);
  ASSERT_EQ(file.size(), DepthMapHeaderSize + 1024 * 768 * 2);
  DepthMap read = {};
  ASSERT_EQ(ParseDepthMap(file.data(), file.size(), &read), 1);
  EXPECT_EQ(read.width, 1024);
  EXPECT_EQ(read.height, 768);
  EXPECT_EQ(read.size, 1024u * 768 * 2);
  EXPECT_EQ(std::memcmp(read.data, map.data, map.size), 0);
  EXPECT_EQ(std::memcmp(&read.camera, &map.camera, sizeof(TableCamera)), 0);
  FreeDepthMap(&read);
  FreeDepthMap(&map);
}

TEST(DepthMapFile, RefusesWhatCannotBeUsed) {
  ScopedScreen screen(1024);
  DepthMap map = MakeMap(1024, 768, [](i32, i32) { return u16{5}; });
  const std::vector<u8> good = Encoded(map);
  FreeDepthMap(&map);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  auto edit = [&](const char* name, auto change) {
    std::vector<u8> b = good;
    change(b);
    cases.push_back({name, b});
  };
  edit("bad magic", [](std::vector<u8>& b) { b.at(2) = 'X'; });
  edit("frames magic", [](std::vector<u8>& b) { b.at(8) = 'S'; });
  edit("width 0", [](std::vector<u8>& b) { PutU32(b.data() + 16, 0); });
  edit("negative height", [](std::vector<u8>& b) { PutU32(b.data() + 20, 0xFFFFFFFFu); });
  edit("not the design width", [](std::vector<u8>& b) { PutU32(b.data() + 16, 1023); });
  edit("not the design height", [](std::vector<u8>& b) { PutU32(b.data() + 20, 384); });
  edit("not at the origin", [](std::vector<u8>& b) { PutU32(b.data() + 100, 1); });
  cases.push_back({"codes cut short", std::vector<u8>(good.begin(), good.end() - 1)});
  cases.push_back({"header cut short", std::vector<u8>(good.begin(), good.begin() + 107)});
  for (const Case& c : cases) {
    DepthMap read = {};
    EXPECT_EQ(ParseDepthMap(c.bytes.data(), c.bytes.size(), &read), 0) << c.name;
    EXPECT_EQ(read.data, nullptr) << c.name;
    EXPECT_EQ(read.width, 0) << c.name;
  }
}

// A camera that cannot project makes no access unsafe: both files load with their codes,
// and every projection through the camera gives the fixed off-screen result.
TEST(DepthMapFile, ADamagedCameraLoadsAndPlacesNothing) {
  ScopedScreen screen(1024);
  DepthMap map = MakeMap(1024, 768, [](i32 x, i32 y) { return static_cast<u16>(x + y); });
  const std::vector<u8> good = Encoded(map);
  FreeDepthMap(&map);
  DepthFrames frames = MakeFrames(4, 2, 3, 10, 20);
  const std::vector<u8> goodFrames = Encoded(frames);
  FreeDepthFrames(&frames);
  const f32 inf = std::numeric_limits<f32>::infinity();
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    const char* name;
    u32 field;  // the camera field's offset from the camera's start
    f32 value;
  };
  const Case cases[] = {
      {"focal factor not finite", 0, inf},
      {"centre not a number", 12, nan},
      {"transform not a number", 36, nan},
      {"translation infinite", 60, -inf},
      {"the two depths equal", 68, -1000},  // depth at code 16384 = depth at code 0
      {"depth at code 0 not a number", 72, nan},
  };
  const f32 inFront[3] = {1, 2, -10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> bytes = good;
    PutF32(bytes.data() + 24 + c.field, c.value);
    DepthMap read = {};
    ASSERT_EQ(ParseDepthMap(bytes.data(), bytes.size(), &read), 1);
    EXPECT_EQ(read.data[5 * 1024 + 7], 12);
    i32 x = 1, y = 1, depth = 1;
    ProjectToScreen(inFront, &read, &x, &y, &depth);
    EXPECT_EQ(x, OffScreenX);
    EXPECT_EQ(y, OffScreenY);
    EXPECT_EQ(depth, OffScreenDepth);
    FreeDepthMap(&read);

    std::vector<u8> frameBytes = goodFrames;
    PutF32(frameBytes.data() + 28 + c.field, c.value);
    DepthFrames readFrames = {};
    ASSERT_EQ(ParseDepthFrames(frameBytes.data(), frameBytes.size(), &readFrames), 1);
    EXPECT_EQ(readFrames.frameCount, 3);
    EXPECT_EQ(readFrames.frames[2][5], 3005);
    FreeDepthFrames(&readFrames);
  }
  // The undamaged camera places the same point on the screen.
  DepthMap read = {};
  ASSERT_EQ(ParseDepthMap(good.data(), good.size(), &read), 1);
  i32 x = 0, y = 0, depth = 0;
  ProjectToScreen(inFront, &read, &x, &y, &depth);
  EXPECT_EQ(x, 502);
  EXPECT_EQ(depth, 18022);
  FreeDepthMap(&read);
}

TEST(ShrinkDepthMap, MinimumFilterWithNoSurfaceAsTheSmallest) {
  ScopedScreen screen(640);
  // One output pixel over the 2 x 2 block 100, 200, 300, 32768.
  DepthMap block = MakeMap(2, 2, [](i32 x, i32 y) {
    const u16 v[4] = {100, 200, 300, DepthNoSurface};
    return v[y * 2 + x];
  });
  ASSERT_EQ(ShrinkDepthMap(&block), 1);
  ASSERT_EQ(block.width, 1);
  ASSERT_EQ(block.height, 1);
  EXPECT_EQ(block.data[0], DepthNoSurface);
  FreeDepthMap(&block);

  // A full-size map loaded at 640 x 480: every output is the smallest of its source block.
  DepthMap map = MakeMap(1024, 768, [](i32 x, i32 y) { return static_cast<u16>((x * 31 + y * 17) % 16385); });
  map.data[0] = DepthNoSurface;
  const std::vector<u8> file = Encoded(map);
  DepthMap read = {};
  ASSERT_EQ(ParseDepthMap(file.data(), file.size(), &read), 1);
  ASSERT_EQ(read.width, 640);
  ASSERT_EQ(read.height, 480);
  EXPECT_EQ(read.size, 640u * 480 * 2);
  EXPECT_EQ(read.data[0], DepthNoSurface);
  u64 wrong = 0;
  for (i32 y = 0; y < 480; ++y) {
    for (i32 x = 0; x < 640; ++x) {
      const i32 sx = static_cast<i32>(x * 1.6), sy = static_cast<i32>(y * 1.6);
      i16 lowest = static_cast<i16>(map.data[sy * 1024 + sx]);
      for (i32 dy = 0; dy < 2; ++dy)
        for (i32 dx = 0; dx < 2; ++dx)
          if (sx + dx < 1024 && sy + dy < 768)
            lowest = std::min(lowest, static_cast<i16>(map.data[(sy + dy) * 1024 + sx + dx]));
      wrong += read.data[y * 640 + x] != static_cast<u16>(lowest);
    }
  }
  EXPECT_EQ(wrong, 0u);
  FreeDepthMap(&read);
  FreeDepthMap(&map);
}

TEST(DepthFramesFile, RoundTripsAndShrinksWithTheirOrigin) {
  {
    ScopedScreen screen(1024);
    DepthFrames frames = MakeFrames(6, 4, 3, 100, 37);
    const std::vector<u8> file = Encoded(frames);
    DepthFrames read = {};
    ASSERT_EQ(ParseDepthFrames(file.data(), file.size(), &read), 1);
    EXPECT_EQ(read.frameCount, 3);
    EXPECT_EQ(read.width, 6);
    EXPECT_EQ(read.frameSize, 48);
    EXPECT_EQ(read.xOrigin, 100);
    for (i32 k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(read.frames[k], frames.frames[k], 48), 0) << k;
    EXPECT_EQ(read.frames[3], nullptr);
    FreeDepthFrames(&read);
    FreeDepthFrames(&frames);
  }
  ScopedScreen screen(640);
  DepthFrames frames = MakeFrames(160, 80, 2, 100, 200);
  const std::vector<u8> file = Encoded(frames);
  DepthFrames read = {};
  ASSERT_EQ(ParseDepthFrames(file.data(), file.size(), &read), 1);
  EXPECT_EQ(read.xOrigin, 62);   // trunc(100 x 0.625)
  EXPECT_EQ(read.yOrigin, 125);  // trunc(200 x 0.625)
  EXPECT_EQ(read.width, 100);
  EXPECT_EQ(read.height, 50);
  EXPECT_EQ(read.frameSize, 100 * 50 * 2);
  // Screen column 62 samples design column 99, clamped to the frame's first column.
  EXPECT_EQ(read.frames[1][0], frames.frames[1][0]);
  FreeDepthFrames(&read);
  FreeDepthFrames(&frames);
}

TEST(DepthFramesFile, FrameCountAndSizeLimits) {
  ScopedScreen screen(1024);
  DepthFrames frames = MakeFrames(2, 2, 64, 0, 0);
  std::vector<u8> file = Encoded(frames);
  DepthFrames read = {};
  EXPECT_EQ(ParseDepthFrames(file.data(), file.size(), &read), 1);
  EXPECT_EQ(read.frameCount, 64);
  FreeDepthFrames(&read);

  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  auto edit = [&](const char* name, auto change) {
    std::vector<u8> b = file;
    change(b);
    cases.push_back({name, b});
  };
  edit("65 frames", [](std::vector<u8>& b) {
    PutU32(b.data() + 24, 65);
    b.resize(b.size() + 8);
  });
  edit("no frames", [](std::vector<u8>& b) { PutU32(b.data() + 24, 0); });
  edit("map magic", [](std::vector<u8>& b) { b.at(8) = 0; });
  edit("huge frames", [](std::vector<u8>& b) {
    PutU32(b.data() + 16, 0x7FFFFFFF);
    PutU32(b.data() + 20, 0x7FFFFFFF);
  });
  cases.push_back({"last frame cut short", std::vector<u8>(file.begin(), file.end() - 1)});
  for (const Case& c : cases) {
    DepthFrames r = {};
    EXPECT_EQ(ParseDepthFrames(c.bytes.data(), c.bytes.size(), &r), 0) << c.name;
    EXPECT_EQ(r.frames[0], nullptr) << c.name;
    EXPECT_EQ(r.frameCount, 0) << c.name;
  }
  FreeDepthFrames(&frames);
}

TEST(PasteDepthFrame, CopiesRowsOnlyWhenTheFrameFits) {
  struct Case {
    const char* name;
    i32 width, height, x, y, frame;
    bool copied;
  };
  const Case cases[] = {
      {"even origin and width", 4, 2, 2, 1, 1, true},
      {"odd origin", 4, 2, 3, 1, 0, true},
      {"odd width", 3, 3, 2, 0, 2, true},
      {"flush with the right and bottom edges", 4, 2, 6, 4, 0, true},
      {"one pixel past the right edge", 4, 2, 7, 1, 0, false},
      {"one pixel past the bottom edge", 4, 2, 0, 5, 0, false},
      {"negative origin", 4, 2, -1, 0, 0, false},
      {"frame past the count", 4, 2, 0, 0, 3, false},
      {"negative frame", 4, 2, 0, 0, -1, false},
  };
  for (const Case& c : cases) {
    DepthMap map = MakeMap(10, 6, [](i32, i32) { return u16{7}; });
    DepthFrames frames = MakeFrames(c.width, c.height, 3, c.x, c.y);
    PasteDepthFrame(&map, &frames, c.frame);
    u64 mismatches = 0;
    for (i32 y = 0; y < 6; ++y) {
      for (i32 x = 0; x < 10; ++x) {
        const bool inside = c.copied && x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
        const u16 want = inside ? frames.frames[c.frame][(y - c.y) * c.width + (x - c.x)] : u16{7};
        mismatches += map.data[y * 10 + x] != want;
      }
    }
    EXPECT_EQ(mismatches, 0u) << c.name;
    FreeDepthFrames(&frames);
    FreeDepthMap(&map);
  }
}

TEST(DepthMapTouch, CountsLoadedFrames) {
  DepthFrames frames = MakeFrames(3, 3, 5, 0, 0);
  EXPECT_EQ(TouchDepthFrames(&frames), 5);
  FreeDepthFrames(&frames);
  EXPECT_EQ(TouchDepthFrames(&frames), 0);
  DepthMap map = MakeMap(2, 2, [](i32 x, i32 y) { return static_cast<u16>(x + 10 * y); });
  EXPECT_EQ(TouchDepthMap(&map), 22u);  // 0 + 1 + 10 + 11
  FreeDepthMap(&map);
}
