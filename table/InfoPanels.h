// The two text panels in the table's displays: the left one shows the stage and level and
// the level time left, the right one the score, the pending bonus and the spare balls.
// Each shows only while its display is fully open. Also the twenty floating texts, which
// the game keeps hidden.
#pragma once

#include "core/Types.h"

// Above this many ms the level time counts as unlimited and shows ". . .".
inline constexpr u32 LimitedLevelTimeMs = 1000000;

// The texts of the panels as they are drawn.
void FormatStageText(char* out, u32 size);      // "%d.%d" of Stage and SubLevel
void FormatLevelTimeText(char* out, u32 size);  // "m:ss" of LevelTimeLeft, or ". . ."
void FormatScoreText(char* out, u32 size);      // Score with thousands separators, or "0"
void FormatBonusText(char* out, u32 size);      // PendingBonus so, "0" once the time is out

void RefreshInfoPanels();
void DrawLevelTimePanel();
void DrawScorePanel();
void HideInfoPanels();
void HideAllFloatingTexts();
// The floating texts' time counted down by ms; those that reach 0 are hidden.
void TickFloatingTexts(u32 ms);
// The smallest time left among the floating texts.
u32 SmallestFloatingTextMs();
