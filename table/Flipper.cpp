// The built-in records of the four flippers: geometry, tip paths of the lower pair, the
// files of their masks, depth frames and pictures, and the phases at which the picture
// changes. Everything else starts at 0 and is filled in when the assets load.
#include "table/Flipper.h"

#include <cstring>

namespace {

constexpr FlipperPoint LowerLeftTips[FlipperPhaseCount] = {
    {497,1968}, {499,1965}, {500,1963}, {501,1961}, {502,1959}, {502,1959},
    {503,1957}, {504,1954}, {505,1951}, {505,1950}, {506,1947}, {506,1946},
    {506,1944}, {507,1940}, {507,1939}, {507,1937}, {507,1935}, {507,1932},
    {507,1930}, {506,1929}, {506,1927}, {506,1924}, {505,1923}, {505,1919},
    {504,1918}, {503,1917}, {503,1913}, {502,1911}, {501,1910}, {500,1908},
};
constexpr FlipperPoint LowerRightTips[FlipperPhaseCount] = {
    {527,1968}, {526,1966}, {525,1964}, {524,1962}, {523,1960}, {522,1958},
    {522,1957}, {521,1955}, {520,1952}, {520,1951}, {519,1948}, {519,1946},
    {518,1942}, {518,1941}, {518,1939}, {518,1937}, {518,1935}, {518,1933},
    {518,1930}, {518,1928}, {519,1927}, {519,1924}, {519,1920}, {520,1920},
    {521,1919}, {521,1915}, {522,1914}, {523,1912}, {524,1910}, {525,1908},
};

struct FlipperLayout {
  FlipperPoint pivot;
  FlipperBox box;
  FlipperCradle cradle;
  const char* mask;
  const char* depth;
  const char* animation;
  u32 isLeft;
  u32 button;
  const FlipperPoint* tips;  // null: no tip path
};

constexpr FlipperLayout Layouts[FlipperCount] = {
    {{428, 1931}, {404, 1884, 106, 100}, {429, 1903, 434, 1908}, "RES\\MASK\\F_L.IMG", "RES\\Z\\FL.ZS2",
     "RES\\ANIM\\FL.J24", 1, 0, LowerLeftTips},
    {{596, 1931}, {518, 1884, 102, 100}, {591, 1903, 595, 1908}, "RES\\MASK\\F_R.IMG", "RES\\Z\\FR.ZS2",
     "RES\\ANIM\\FR.J24", 0, 1, LowerRightTips},
    {{282, 1682}, {250, 1612, 119, 157}, {292, 1652, 298, 1660}, "RES\\MASK\\F_LL.IMG", "RES\\Z\\FLL.ZS2",
     "RES\\ANIM\\FLL.J24", 1, 0, nullptr},
    {{742, 1682}, {652, 1612, 125, 157}, {726, 1652, 732, 1660}, "RES\\MASK\\F_RR.IMG", "RES\\Z\\FRR.ZS2",
     "RES\\ANIM\\FRR.J24", 0, 1, nullptr},
};

constexpr i32 KeyPhases[] = {0, 5, 11, 17, 22, 26, 28, 29, -1};

Flipper MakeFlipper(i32 index) {
  const FlipperLayout& layout = Layouts[index];
  Flipper f{};
  f.Pivot = layout.pivot;
  if (layout.tips) {
    std::memcpy(f.TipPath, layout.tips, sizeof f.TipPath);
  } else {
    f.TipPath[0].x = -1;  // an empty list
  }
  f.Box = layout.box;
  f.CradleBox = layout.cradle;
  std::strncpy(f.MaskFile, layout.mask, sizeof f.MaskFile - 1);
  f.GeometrySource = -1;
  std::strncpy(f.DepthFile, layout.depth, sizeof f.DepthFile - 1);
  std::strncpy(f.AnimationFile, layout.animation, sizeof f.AnimationFile - 1);
  f.AnimationSlot = static_cast<u32>(index);
  f.KeyFrameCount = 8;
  std::memcpy(f.KeyPhases, KeyPhases, sizeof KeyPhases);
  f.IsLeft = layout.isLeft;
  f.Button = layout.button;
  f.HoldMultiplier = 3;
  return f;
}

}  // namespace

Flipper Flippers[FlipperCount] = {MakeFlipper(0), MakeFlipper(1), MakeFlipper(2), MakeFlipper(3)};

Flipper BuiltInFlipper(i32 index) { return MakeFlipper(index); }
