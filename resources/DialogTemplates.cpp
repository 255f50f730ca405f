#include "resources/DialogTemplates.h"

#include <cstring>

using namespace platform;

namespace {

constexpr u32 Tab = StyleTabStop;
constexpr u32 Group = StyleGroup;
constexpr u32 TabGroup = StyleTabStop | StyleGroup;
constexpr u32 DefaultButton = StyleTabStop | StyleGroup | StyleDefault;

template <u32 N>
constexpr u32 CountOf(const DialogControlResource (&)[N]) {
  return N;
}

// The options: the two volumes on the left, the display mode and the controls on the right.
constexpr DialogControlResource OptionsControls[] = {
    {ControlGroupBox, 0xFFFF, "Sound Volume", 7, 5, 106, 128, Group},
    {ControlStatic, 0xFFFF, "Loud", 14, 18, 40, 9, StyleCenter},
    {ControlStatic, 0xFFFF, "Loud", 62, 18, 40, 9, StyleCenter},
    {ControlStatic, 0xFFFF, "Quiet", 14, 104, 40, 9, StyleCenter},
    {ControlStatic, 0xFFFF, "Quiet", 62, 104, 40, 9, StyleCenter},
    {ControlTrackbar, 1001, "", 24, 28, 20, 74, TabGroup},
    {ControlCheckBox, 51, "&Game", 15, 115, 44, 10, TabGroup},
    {ControlTrackbar, 1000, "", 72, 28, 20, 74, TabGroup},
    {ControlCheckBox, 50, "&Effects", 62, 115, 48, 10, TabGroup},
    {ControlGroupBox, 0xFFFF, "Graphics", 119, 5, 134, 128, Group},
    {ControlGroupBox, 0xFFFF, "Resolution", 126, 17, 58, 56, Group},
    {ControlRadio, 500, "Low", 133, 29, 48, 10, TabGroup},
    {ControlRadio, 501, "Medium", 133, 42, 48, 10, 0},
    {ControlRadio, 502, "High", 133, 55, 48, 10, 0},
    {ControlGroupBox, 0xFFFF, "Color Depth", 189, 17, 58, 56, Group},
    {ControlRadio, 600, "Low", 196, 29, 48, 10, TabGroup},
    {ControlRadio, 601, "Medium", 196, 42, 48, 10, 0},
    {ControlRadio, 602, "High", 196, 55, 48, 10, 0},
    {ControlCheckBox, 60, "Display &Nudge", 128, 84, 110, 10, TabGroup},
    {ControlPushButton, 4, "&Change Controls...", 128, 104, 118, 16, TabGroup},
    {ControlPushButton, 1, "OK", 145, 141, 52, 16, DefaultButton},
    {ControlPushButton, 2, "Cancel", 201, 141, 52, 16, Tab},
};

// The controls: one button per action (its first binding), each framed by the action's name.
constexpr DialogControlResource KeyboardControls[] = {
    {ControlGroupBox, 0xFFFF, "Left Flipper", 7, 4, 196, 26, Group},
    {ControlPushButton, 1001, "", 14, 14, 182, 13, TabGroup},
    {ControlGroupBox, 0xFFFF, "Right Flipper", 7, 31, 196, 26, Group},
    {ControlPushButton, 1011, "", 14, 41, 182, 13, TabGroup},
    {ControlGroupBox, 0xFFFF, "Nudge from Left", 7, 58, 196, 26, Group},
    {ControlPushButton, 1021, "", 14, 68, 182, 13, TabGroup},
    {ControlGroupBox, 0xFFFF, "Nudge Up", 7, 85, 196, 26, Group},
    {ControlPushButton, 1031, "", 14, 95, 182, 13, TabGroup},
    {ControlGroupBox, 0xFFFF, "Nudge from Right", 7, 112, 196, 26, Group},
    {ControlPushButton, 1041, "", 14, 122, 182, 13, TabGroup},
    {ControlPushButton, 4, "Restore &Defaults...", 7, 146, 84, 16, TabGroup},
    {ControlPushButton, 1, "OK", 99, 146, 50, 16, DefaultButton},
    {ControlPushButton, 2, "Cancel", 153, 146, 50, 16, Tab},
};

// The key capture: no keys reach it, so every key can become the binding.
constexpr DialogControlResource KeysControls[] = {
    {ControlStatic, 101, "Change Control", 8, 6, 184, 11, StyleCenter},
    {ControlStatic, 100, "Press a New Key for Left Flipper", 8, 22, 184, 11, StyleCenter},
    {ControlPushButton, 2, "Cancel", 74, 42, 52, 16, TabGroup},
};

constexpr DialogControlResource RestoreKeysControls[] = {
    {ControlStatic, 0xFFFF, "Are you sure you want to restore the default settings?", 10, 10, 180, 22, 0},
    {ControlPushButton, 1, "OK", 44, 40, 52, 16, DefaultButton},
    {ControlPushButton, 2, "Cancel", 104, 40, 52, 16, Tab},
};

constexpr DialogControlResource NewVideoModeControls[] = {
    {ControlStatic, 0xFFFF, "To change Video Mode now press OK. To cancel changes press Cancel.", 10, 10, 180, 22, 0},
    {ControlPushButton, 1, "OK", 44, 40, 52, 16, DefaultButton},
    {ControlPushButton, 2, "Cancel", 104, 40, 52, 16, Tab},
};

constexpr DialogControlResource ResetScoreControls[] = {
    {ControlStatic, 0xFFFF, "Are you sure you want to delete all high scores?", 10, 10, 180, 22, 0},
    {ControlPushButton, 1, "OK", 44, 40, 52, 16, DefaultButton},
    {ControlPushButton, 2, "Cancel", 104, 40, 52, 16, Tab},
};

// The high scores: per row its rank, the name (a static, or in the entry row the edit at the
// same place) and the score aligned right.
#define OV2_SCORE_ROW(row, label)                                                     \
  {ControlStatic, 0xFFFF, label, 12, 30 + 13 * (row), 18, 10, StyleRight},            \
  {ControlStatic, 30 + (row), "", 36, 30 + 13 * (row), 84, 10, 0},                    \
  {ControlEdit, 40 + (row), "", 34, 29 + 13 * (row), 88, 12, TabGroup | StyleAutoScroll}, \
  {ControlStatic, 50 + (row), "", 124, 30 + 13 * (row), 66, 10, StyleRight}

constexpr DialogControlResource TopControls[] = {
    {ControlGroupBox, 0xFFFF, "High Scores", 7, 4, 190, 164, Group},
    {ControlStatic, 0xFFFF, "Name", 36, 17, 60, 10, 0},
    {ControlStatic, 0xFFFF, "Score", 124, 17, 66, 10, StyleRight},
    OV2_SCORE_ROW(0, "1."),
    OV2_SCORE_ROW(1, "2."),
    OV2_SCORE_ROW(2, "3."),
    OV2_SCORE_ROW(3, "4."),
    OV2_SCORE_ROW(4, "5."),
    OV2_SCORE_ROW(5, "6."),
    OV2_SCORE_ROW(6, "7."),
    OV2_SCORE_ROW(7, "8."),
    OV2_SCORE_ROW(8, "9."),
    OV2_SCORE_ROW(9, "10."),
    {ControlPushButton, 10, "&Reset High Scores", 7, 175, 96, 16, TabGroup},
    {ControlPushButton, 1, "OK", 145, 175, 52, 16, DefaultButton},
};
#undef OV2_SCORE_ROW

constexpr DialogControlResource AboutControls[] = {
    {ControlGroupBox, 0xFFFF, "", 7, 4, 236, 62, Group},
    {ControlStatic, 200, "Quillmorn Pinball: Ostrevan 2", 14, 14, 222, 11, StyleCenter},
    {ControlStatic, 202, "Version 1.0", 14, 27, 222, 10, StyleCenter},
    {ControlStatic, 210, "", 14, 42, 222, 11, StyleCenter | StyleNotify},
    {ControlGroupBox, 0xFFFF, "Credits", 7, 70, 236, 84, Group},
    {ControlStatic, 201, "Copyright (c) the Ostrevan 2 team. All rights reserved.", 14, 82, 222, 10, 0},
    {ControlStatic, 203, "Table, enemies and game play rebuilt in C++ on SDL2.", 14, 95, 222, 10, 0},
    {ControlStatic, 204, "Lettering: DejaVu fonts. Sound: LAME, TwoLAME and eSpeak NG.", 14, 108, 222, 20, 0},
    {ControlStatic, 206, "This program is provided as is, without warranty of any kind.", 14, 131, 222, 20, 0},
    {ControlPushButton, 1, "OK", 99, 160, 52, 16, DefaultButton},
};

constexpr DialogControlResource SendScoreControls[] = {
    {ControlStatic, 0xFFFF, "Congratulations!", 10, 8, 220, 11, StyleCenter},
    {ControlStatic, 0xFFFF, "You have beaten the first place in your local high score table!", 10, 24, 220, 20, StyleCenter},
    {ControlStatic, 0xFFFF, "Would you like to send the Highest Score report to the Offical High Score Table?", 10, 48, 220, 20,
     StyleCenter},
    {ControlStatic, 0xFFFF, "This will open Internet browser window.", 10, 72, 220, 10, StyleCenter},
    {ControlPushButton, 1, "&Yes", 62, 90, 52, 16, DefaultButton},
    {ControlPushButton, 2, "&No", 126, 90, 52, 16, Tab},
};

}  // namespace

const DialogResource OptionsTemplate = {"OPTIONS", "Options", 0, 260, 164, OptionsControls, CountOf(OptionsControls)};
const DialogResource KeyboardTemplate = {"KEYBOARDDIALOG", "Change Controls", 0, 210, 169, KeyboardControls,
                                         CountOf(KeyboardControls)};
const DialogResource KeysTemplate = {"KEYSDIALOG", nullptr, DialogNoKeyboard, 200, 64, KeysControls, CountOf(KeysControls)};
const DialogResource RestoreKeysTemplate = {"RESTOREKEYS", "Restore Defaults", 0, 200, 62, RestoreKeysControls,
                                            CountOf(RestoreKeysControls)};
const DialogResource NewVideoModeTemplate = {"NEWVIDEOMODE", "New Video Mode", 0, 200, 62, NewVideoModeControls,
                                             CountOf(NewVideoModeControls)};
const DialogResource TopTemplate = {"TOPDIALOG", "Quillmorn Pinball: Ostrevan 2", 0, 204, 198, TopControls,
                                    CountOf(TopControls)};
const DialogResource ResetScoreTemplate = {"RESETSCORE", "Reset High Scores", 0, 200, 62, ResetScoreControls,
                                           CountOf(ResetScoreControls)};
const DialogResource AboutTemplate = {"ABOUT", "About Quillmorn Pinball: Ostrevan 2", 0, 250, 183, AboutControls,
                                      CountOf(AboutControls)};
const DialogResource SendScoreTemplate = {"SENDSCORE", "Quillmorn Pinball: Ostrevan 2", 0, 240, 113, SendScoreControls,
                                          CountOf(SendScoreControls)};
const DialogResource DummyTemplate = {"DUMMY", "A", 0, 2, 2, nullptr, 0};

const DialogResource* const GameDialogTemplates[GameDialogTemplateCount] = {
    &OptionsTemplate, &KeyboardTemplate,   &KeysTemplate,  &RestoreKeysTemplate, &NewVideoModeTemplate,
    &TopTemplate,     &ResetScoreTemplate, &AboutTemplate, &SendScoreTemplate,   &DummyTemplate,
};

const DialogResource* FindDialogTemplate(const char* name) {
  if (name == nullptr) return nullptr;
  for (const DialogResource* t : GameDialogTemplates) {
    if (std::strcmp(t->name, name) == 0) return t;
  }
  return nullptr;
}
