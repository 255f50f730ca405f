// The writer of font strips: the SPRITE file of one font, a single frame whose glyphs lie
// side by side in the order of the font's character table, each exactly as wide as the
// table says, glyph height rows high. Pixels are palette indices, 0 transparent; visible
// pixels should use the game's colours 10..245, since the loader moves the others.
#pragma once

#include "core/Types.h"
#include "graphics/Font.h"

// The strip of a table: FontStripWidth(table) x height pixels, rows top-down, and a
// 768-byte palette of 8-bit channels, written in the given pack mode (0 raw, 1 packed) into
// one MemAlloc buffer. 0 for an empty table or height, missing pixels or palette, or a bad
// pack mode.
i32 EncodeFontStrip(const FontCharacter* table, u32 height, const u8* pixels, const u8* palette, u32 packMode,
                    u8** bytes, u32* size);
i32 SaveFontStrip(const char* path, const FontCharacter* table, u32 height, const u8* pixels, const u8* palette,
                  u32 packMode);
