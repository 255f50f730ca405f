// Text sprites: a fixed-size 8-bit picture owned by one sprite slot and shown through one
// sprite instance, into which texts are drawn in a font, left-aligned, centred or
// right-aligned. The frame composition puts them on the screen like any other instance:
// the two info panels in the table's displays, the message panel and the floating score
// texts.
#pragma once

#include "core/Types.h"
#include "graphics/Font.h"

struct TextSprite {
  u32 spriteSlot;     // in SpriteObjects, below 512
  u32 instanceIndex;  // in SpriteInstances, below 1024
  i32 x;              // design-space screen position
  i32 y;
  i32 z;              // instance depth while shown
  u32 width;          // of the picture, in screen pixels
  u32 height;
  Font* font;
  u32 msLeft;   // the floating texts' remaining time
  u8* pixels;   // width x height palette indices, 0 transparent (the slot's frame)
  u32 visible;
};

inline constexpr i32 FloatingTextCount = 20;

struct TextSpriteSet {
  TextSprite infoPanel2;    // stage and time
  TextSprite infoPanel3;    // score, bonus and spare balls
  TextSprite messagePanel;
  TextSprite floatingTexts[FloatingTextCount];
};
extern TextSpriteSet TextSprites;

enum TextAlign : i32 {
  TextAlignLeft = 0,
  TextAlignCentre = 1,  // centred on x
  TextAlignRight = 2,   // ending at x
};

// Loads the message font, the digit font of the screen width (which the info panels take)
// and the big font, then creates the floating texts, the message panel and both info
// panels. 1 only when every font and text sprite was made.
i32 LoadAllFonts();

// Makes the slot's SpriteObject an 8-bit one-frame picture of width x height whose zeroed
// pixels become the text sprite's buffer, with screen colours from the font's palette, and
// shows it through the instance at the position. 0 for a slot or instance out of range, no
// font, an empty size or an allocation failure.
i32 CreateTextSprite(TextSprite* ts);
// Blank picture, time 0; the instance hidden and, while visible, shown again.
void ClearTextSprite(TextSprite* ts);
void HideTextSprite(TextSprite* ts);
void ShowTextSprite(TextSprite* ts);
// A new design-space position and depth, moving the instance there.
void MoveTextSprite(TextSprite* ts, i32 x, i32 y, i32 z);

// Draws a text into the picture at picture point (x, y) (the top of the glyphs): align 1
// centres it on x, 2 ends it at x, anything else starts it at x. Missing characters are
// skipped without advance; glyphs are clipped to the picture and to the strip.
void DrawTextIntoSprite(TextSprite* ts, i32 x, i32 y, const char* text, i32 align, u32 withSpacing);
