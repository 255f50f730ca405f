// The display objects of the window: in the 8-bit mode the logical palette that shows the
// game palette in the window and over dialogs; in the direct-colour modes the switch that
// makes sprite loads borrow their file's own inverse colour table.
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "platform/Display.h"

GdiPaletteRecord GdiPalette = {};

i32 CreateGdiDisplayObjects() {
  switch (Screen.bytesPerPixel) {
    case 1: {
      platform::PaletteEntry system[256] = {};
      platform::GetPaletteEntries(0, 256, system);
      GdiPalette.version = 0x300;
      GdiPalette.entryCount = 256;
      for (u32 i = 0; i < 256; ++i) {
        if (i >= FirstGameColour && i <= LastGameColour) {
          GdiPalette.entries[i] = {GamePalette[i * 3], GamePalette[i * 3 + 1], GamePalette[i * 3 + 2], PaletteNoCollapse};
        } else {
          GdiPalette.entries[i] = {system[i].red, system[i].green, system[i].blue, system[i].flags};
        }
      }
      GdiPalette.created = 1;
      return 1;
    }
    case 2:
    case 3:
    case 4:
      FileColourTables = 1;
      return 1;
    default:
      return 0;
  }
}

void DeleteGdiDisplayObjects() { GdiPalette = {}; }
