// RGB and HSV colours: hue in degrees 0 <= h < 360, saturation 0..1, value 0..255; RGB as
// three bytes in the order r, g, b.
#pragma once

#include "core/Types.h"

void RgbToHsv(f32 hsv[3], const u8 rgb[3]);
// Any hue is taken modulo 360 (a hue that is not finite as 0), and channels are kept in
// 0..255, so rgb is always written.
void HsvToRgb(u8 rgb[3], const f32 hsv[3]);
