// The table's art, rendered from the one scene: the table picture and its depth map, the
// surface map, the flipper masks, pictures and depth frames, the flipper lights, the
// kickers, displays and shield gauges, and the ball sprite sized by the camera's
// perspective.
#pragma once

#include <string>
#include <vector>

#include "FontArt.h"
#include "PaletteArt.h"
#include "Raster.h"
#include "TableModel.h"
#include "UiArt.h"
#include "core/Types.h"

namespace datagen {

struct Asset;

inline constexpr i32 FlipperAnimFrames = 2 * FlipperKeyFrames + 1;  // intact, damaged, destroyed
inline constexpr i32 FlipperLightsFrames = 97;
inline constexpr i32 FlipperLightsOff = 96;
inline constexpr i32 BallFrameCount = 50;
inline constexpr i32 BallFrameSize = 128;
inline constexpr f32 BallSpriteCentre = 63.0f;  // the disc's centre in every frame
inline constexpr i32 GaugeFrames = 20;
inline constexpr i32 DisplayFrames = 8;
// The text panels shown in the displays, design pixels.
struct PanelRect {
  i32 x, y, w, h;
};
inline constexpr PanelRect InfoPanels[2] = {{35, 616, 150, 120}, {850, 636, 150, 120}};

// A set of depth frames over one screen rectangle.
struct DepthAnim {
  std::string name;
  i32 x, y, w, h;
  std::vector<std::vector<u16>> frames;
};

struct TableArt {
  Image picture;                 // "RES\TGA\PF_0000.JPG"
  std::vector<u16> depth;        // 1024 x 768 codes of "RES\Z\P_FIELD.Z16"
  TableCamera camera;
  i32 mapWidth = 0;
  i32 mapHeight = 0;
  std::vector<u8> surfaceMap;    // "RES\MASK\P_MASK2.LSC"
  std::vector<IndexedFrame> flipperMasks[FlipperCount];
  std::vector<J24Art> anims;     // the flipper pictures, the lights and the elements
  std::vector<DepthAnim> depthAnims;
  std::vector<Image> ballFrames;          // grey sphere shading
  std::vector<std::vector<u8>> ballDisc;  // 1 inside the ball
};

// The name of each flipper's files, in flipper order.
extern const char* const FlipperMaskNames[FlipperCount];
extern const char* const FlipperAnimNames[FlipperCount];
extern const char* const FlipperDepthNames[FlipperCount];

// Reads the layout source and renders everything; 0 with a message when the layout does
// not read.
i32 PaintTableArt(TableArt* art);
// The screen radius of a ball of the given view y, as its sprite frame draws it.
f32 BallFrameRadius(i32 frame);
// The ball's frames matched to the palette, key 0 outside the disc.
std::vector<IndexedFrame> QuantizeBallFrames(const TableArt& art, const PaletteBytes768& palette);
// Adds the depth map, the depth frames and the surface map (the J24 and SPRITE files are
// encoded with the others of the data set).
i32 EncodeTableData(const TableArt& art, const PaletteBytes768& palette, std::vector<Asset>* assets);

}  // namespace datagen
