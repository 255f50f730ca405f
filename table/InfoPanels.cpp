#include "table/InfoPanels.h"

#include <cstdio>
#include <cstring>

#include "core/NumberText.h"
#include "enemies/LevelScript.h"
#include "graphics/ScreenFormat.h"
#include "graphics/TextSprite.h"
#include "table/GameState.h"
#include "table/TableElement.h"

namespace {

struct PanelText {
  i32 x;
  i32 y;
  i32 align;
};
constexpr PanelText StageAt = {67, 39, TextAlignCentre};
constexpr PanelText TimeAt = {67, 100, TextAlignCentre};
constexpr PanelText ScoreAt = {70, 6, TextAlignCentre};
constexpr PanelText BonusAt = {70, 58, TextAlignCentre};
constexpr PanelText BallsAt = {126, 87, TextAlignRight};

i32 ScaledPanel(i32 v) { return static_cast<i32>(v * Screen.scale + 0.5); }

void DrawPanelText(TextSprite* panel, const PanelText& at, const char* text) {
  DrawTextIntoSprite(panel, ScaledPanel(at.x), ScaledPanel(at.y), text, at.align, 1);
}

bool DisplayOpen(i32 e) { return Elements[e].Frame == DisplayOpenFrame; }

void CopyText(char* out, u32 size, const char* text) {
  if (size == 0) return;
  std::snprintf(out, size, "%s", text);
}

// In thousands form when at least 1, else "0"; the score stops at the largest i32.
void FormatAmount(char* out, u32 size, u32 value) {
  if (value < 1) {
    CopyText(out, size, "0");
    return;
  }
  CopyText(out, size, FormatThousands("", value > 2147483647u ? 2147483647 : static_cast<i32>(value)));
}

}  // namespace

void FormatStageText(char* out, u32 size) {
  if (size > 0) std::snprintf(out, size, "%d.%d", static_cast<i32>(Stage), static_cast<i32>(SubLevel));
}

void FormatLevelTimeText(char* out, u32 size) {
  if (size == 0) return;
  if (LevelTimeLeft <= LimitedLevelTimeMs) {
    const u32 s = LevelTimeLeft / 1000;
    std::snprintf(out, size, "%d:%.02d", static_cast<i32>(s / 60), static_cast<i32>(s % 60));
  } else {
    CopyText(out, size, ". . .");
  }
}

void FormatScoreText(char* out, u32 size) { FormatAmount(out, size, Score); }

void FormatBonusText(char* out, u32 size) { FormatAmount(out, size, LevelTimeLeft > 0 ? PendingBonus : 0); }

void RefreshInfoPanels() {
  DrawLevelTimePanel();
  DrawScorePanel();
}

void DrawLevelTimePanel() {
  TextSprite* panel = &TextSprites.infoPanel2;
  if (!DisplayOpen(LeftDisplayElement)) {
    HideTextSprite(panel);
    return;
  }
  char text[32];
  ClearTextSprite(panel);
  FormatStageText(text, sizeof text);
  DrawPanelText(panel, StageAt, text);
  FormatLevelTimeText(text, sizeof text);
  DrawPanelText(panel, TimeAt, text);
  ShowTextSprite(panel);
}

void DrawScorePanel() {
  TextSprite* panel = &TextSprites.infoPanel3;
  if (!DisplayOpen(RightDisplayElement)) {
    HideTextSprite(panel);
    return;
  }
  char text[32];
  ClearTextSprite(panel);
  FormatScoreText(text, sizeof text);
  DrawPanelText(panel, ScoreAt, text);
  FormatBonusText(text, sizeof text);
  DrawPanelText(panel, BonusAt, text);
  std::snprintf(text, sizeof text, "%d", BallsLeft);
  DrawPanelText(panel, BallsAt, text);
  ShowTextSprite(panel);
}

void HideInfoPanels() {
  HideTextSprite(&TextSprites.infoPanel2);
  HideTextSprite(&TextSprites.infoPanel3);
}

void HideAllFloatingTexts() {
  for (TextSprite& ts : TextSprites.floatingTexts) HideTextSprite(&ts);
}

void TickFloatingTexts(u32 ms) {
  for (TextSprite& ts : TextSprites.floatingTexts) {
    if (ts.msLeft == 0) continue;
    ts.msLeft = ts.msLeft > ms ? ts.msLeft - ms : 0;
    if (ts.msLeft == 0) HideTextSprite(&ts);
  }
}

u32 SmallestFloatingTextMs() {
  u32 smallest = 0xFFFFFFFFu;
  for (const TextSprite& ts : TextSprites.floatingTexts) {
    if (ts.msLeft < smallest) smallest = ts.msLeft;
  }
  return smallest;
}
