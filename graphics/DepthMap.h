// Depth maps and the table camera. The table is a pre-rendered picture whose depth is
// stored beside it as one 16-bit code per screen pixel, rendered from the same camera, so
// that sprites are hidden where the table surface lies in front of them. Flippers and some
// table elements carry sets of depth frames pasted into the playfield map as they move.
//
// Depth codes: 0 to 16384 map the camera-space depth linearly from the camera's depth at
// code 0 to its depth at code 16384 (larger is nearer the camera); 32768 marks a pixel
// without table surface. Compared or reduced as signed 16-bit values, 32768 is the smallest.
//
// "Z-BUFFER" (".Z16"): magic "Z-BUFFER" and a NUL in 16 bytes; i32 width at 16, height at
// 20; the 19 f32 camera fields at 24; i32 x and y origin at 100 and 104; the codes at 108.
// "Z-BUFFERS" (".ZS2"): magic "Z-BUFFERS" and a NUL in 16 bytes; i32 width 16, height 20,
// frame count (1..64) 24; the camera at 28; origin at 104 and 108; 16 reserved bytes; the
// frames at 128, one after the other.
#pragma once

#include "core/Types.h"

inline constexpr u16 DepthNoSurface = 32768;
inline constexpr i32 DepthFramesMax = 64;
inline constexpr u32 DepthMapHeaderSize = 108;
inline constexpr u32 DepthFramesHeaderSize = 128;

// Returned by ProjectToScreen for a point that is not in front of the camera, and for
// every point through a camera that cannot project.
inline constexpr i32 OffScreenX = -100;
inline constexpr i32 OffScreenY = -110;
inline constexpr i32 OffScreenDepth = -120;

struct TableCamera {
  f32 fx, fy;     // focal factors
  f32 cx, cy;     // projection centre, in 1024x768 design pixels
  f32 m[12];      // world to camera: rows for the point's x, y, z, then the translation
  f32 reserved;   // copied, not used
  f32 depth16384; // camera-space depth at code 16384
  f32 depth0;     // camera-space depth at code 0
};

struct DepthMap {
  u16* data;  // MemAlloc, width x height codes, rows top-down
  u32 size;   // bytes: width x height x 2
  i32 width;
  i32 height;
  TableCamera camera;
  i32 xOrigin;  // screen position of the map's top-left pixel
  i32 yOrigin;
};

struct DepthFrames {
  i32 frameSize;  // bytes per frame
  i32 width;
  i32 height;
  i32 frameCount;  // 1..64
  TableCamera camera;
  i32 xOrigin;
  i32 yOrigin;
  u16* frames[DepthFramesMax];  // MemAlloc each; null past frameCount
};

// The playfield's depth map, loaded by the table loader.
extern DepthMap PlayfieldDepth;

// 1 when every camera field used by the projection is finite and the two depths differ;
// ProjectToScreen places nothing through any other camera.
i32 IsUsableCamera(const TableCamera* camera);

// A "Z-BUFFER" file held in memory, shrunk to the screen scale. Depth maps are whole
// design-screen maps, read by screen pixel: anything but 1024x768 at origin (0, 0), or
// codes beyond the file, fails with the map zeroed. The camera is kept as stored.
i32 ParseDepthMap(const u8* bytes, u64 size, DepthMap* map);
// Releases what the map holds, then loads it through the game file layer.
i32 LoadDepthMap(const char* name, DepthMap* map);
// The map as a "Z-BUFFER" file (MemAlloc buffer); 1 or 0.
i32 EncodeDepthMap(const DepthMap* map, u8** bytes, u32* size);
i32 SaveDepthMap(const char* path, const DepthMap* map);
void FreeDepthMap(DepthMap* map);

// A "Z-BUFFERS" file held in memory, each frame shrunk to the screen scale.
i32 ParseDepthFrames(const u8* bytes, u64 size, DepthFrames* frames);
// Releases what the record holds, then loads it through the game file layer.
i32 LoadDepthFrames(const char* name, DepthFrames* frames);
i32 EncodeDepthFrames(const DepthFrames* frames, u8** bytes, u32* size);
i32 SaveDepthFrames(const char* path, const DepthFrames* frames);
void FreeDepthFrames(DepthFrames* frames);

// Brings a map from the design scale to the screen scale with a minimum filter (signed
// 16-bit), so that a shrunk surface never lies behind the full-size one. The camera stays.
// Does nothing on an unscaled screen.
i32 ShrinkDepthMap(DepthMap* map);

// Projects a 3-D table point through the map's camera to 1024x768 design-space x, y and a
// depth code, truncated toward zero; a point with camera z not below -0.1, or any point
// through a camera that is not usable, gives -100, -110, -120. The camera-space
// coordinates are rounded to f32; results are clamped to +-1e9 before they become integers.
void ProjectToScreen(const f32 point[3], const DepthMap* map, i32* x, i32* y, i32* depth);

// Copies frame k into the map at the frames' origin (overwriting); nothing unless the frame
// exists and lies wholly inside the map.
void PasteDepthFrame(DepthMap* map, const DepthFrames* frames, i32 k);

// Rows of codes into a wider map: `rows` rows of `valuesPerRow` codes, the destination
// advancing `destinationSkip` codes more than a row after each; the 32-bit form moves two
// codes at a time (valuesPerRow even).
void CopyDepthRows16(u16* destination, const u16* source, i32 valuesPerRow, i32 rows, i32 destinationSkip);
void CopyDepthRows32(u16* destination, const u16* source, i32 valuesPerRow, i32 rows, i32 destinationSkip);

// Memory warm-up before play: read every code once. The frames form returns the number of
// loaded frames.
u32 TouchDepthMap(const DepthMap* map);
i32 TouchDepthFrames(const DepthFrames* frames);
