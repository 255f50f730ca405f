// The game's dialog templates: their names, titles, controls, ids, texts and layout in
// dialog units.
#pragma once

#include "core/Types.h"
#include "platform/Dialog.h"

extern const platform::DialogResource OptionsTemplate;         // "OPTIONS"
extern const platform::DialogResource KeyboardTemplate;        // "KEYBOARDDIALOG"
extern const platform::DialogResource KeysTemplate;            // "KEYSDIALOG"
extern const platform::DialogResource RestoreKeysTemplate;     // "RESTOREKEYS"
extern const platform::DialogResource NewVideoModeTemplate;    // "NEWVIDEOMODE"
extern const platform::DialogResource TopTemplate;             // "TOPDIALOG"
extern const platform::DialogResource ResetScoreTemplate;      // "RESETSCORE"
extern const platform::DialogResource AboutTemplate;           // "ABOUT"
extern const platform::DialogResource SendScoreTemplate;       // "SENDSCORE"
extern const platform::DialogResource DummyTemplate;           // "DUMMY"

inline constexpr u32 GameDialogTemplateCount = 10;
extern const platform::DialogResource* const GameDialogTemplates[GameDialogTemplateCount];
// The template of a name, or null.
const platform::DialogResource* FindDialogTemplate(const char* name);
