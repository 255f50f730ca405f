// The game's string table as the game reads it: through the platform's LoadString.
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/System.h"
#include "shell/InputDevices.h"
#include "shell/PlayerControls.h"

namespace {

std::string Text(u32 id) {
  char out[256];
  platform::LoadString(id, out, sizeof out);
  return out;
}

class StringTable : public testing::Test {
 protected:
  void SetUp() override { InstallGameStrings(); }
  void TearDown() override { platform::SetStringTable(nullptr, 0); }
};

TEST_F(StringTable, EveryIdIsThereOnceWithAText) {
  std::set<u32> ids;
  for (u32 i = 0; i < GameStringCount; ++i) {
    SCOPED_TRACE(GameStrings[i].id);
    EXPECT_TRUE(ids.insert(GameStrings[i].id).second) << "a second entry would never be read";
    ASSERT_NE(GameStrings[i].text, nullptr);
    EXPECT_GT(std::strlen(GameStrings[i].text), 0u);
  }
}

TEST_F(StringTable, TheTextsTheGameShows) {
  struct Case {
    u32 id;
    const char* text;  // "" when the id has no string
  };
  const Case cases[] = {
      {100, "Quillmorn Pinball: Ostrevan 2"},
      {110, "Version 1.00"},
      {300, "Player 1"},
      {301, "Player 2"},
      {400, "Press a new key or button for Left Flipper."},
      {402, "Press a new key or button for Nudge from Left."},
      {405, "Press a new key or button for Start."},
      {406, ""},
      {900, "Keyboard '%s'"},
      {901, "Joypad 1 '%s'"},
      {902, "Joypad 2 '%s'"},
      {1001, ""},
      {1002, "1"},
      {1011, "0"},
      {1012, "Hyphen"},
      {1016, "Q"},
      {1029, "Left Control"},
      {1038, "L"},
      {1050, "M"},
      {1055, "Numpad Multiply"},
      {1056, ""},
      {1057, "Space"},
      {1058, ""},
      {1083, "Numpad Decimal"},
      {1084, ""},
      {1156, "Numpad Enter"},
      {1181, "Numpad Slash"},
      {1202, ""},
      {1211, "Delete"},
      {1212, ""},
      {1255, "Unknown"},
      {2000, "Button 1"},
      {2031, "Button 32"},
      {2032, "Left"},
      {2035, "Down"},
      {2036, ""},
      {2047, ""},
      {2048, "POV Left"},
      {2051, "POV Down"},
      {2052, ""},
      {2064, "Unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.id), c.text) << c.id;
}

TEST_F(StringTable, ThePromptsFollowTheActionsAndTheBindingTextsTakeOneName) {
  const char* const actions[] = {"Left Flipper", "Right Flipper", "Nudge from Left", "Nudge Up", "Nudge from Right",
                                 "Start"};
  for (u32 action = 0; action < 6; ++action) {
    EXPECT_EQ(Text(400 + action), std::string("Press a new key or button for ") + actions[action] + ".");
  }
  // A binding's text is formatted with exactly one name and nothing else.
  for (u32 id = 900; id <= 902; ++id) {
    const std::string text = Text(id);
    EXPECT_EQ(text.find('%'), text.rfind('%')) << id;
    EXPECT_NE(text.find("%s"), std::string::npos) << id;
  }
}

TEST_F(StringTable, EveryDefaultBindingHasAName) {
  for (u32 set = 0; set < ControlSetCount; ++set) {
    for (u32 action = 0; action < 6; ++action) {
      const ControlBinding& b = DefaultControlBindings[set][action];
      SCOPED_TRACE(testing::Message() << "set " << set << " action " << action);
      if (b.device == InputDeviceKeyboard) {
        EXPECT_NE(Text(1000 + b.code), "");
      } else {
        ASSERT_LT(b.code, 64u);
        EXPECT_NE(Text(2000 + b.code), "");
      }
    }
  }
  for (u32 input : {JoypadStickLeft, JoypadStickRight, JoypadStickUp, JoypadStickDown, JoypadPovLeft, JoypadPovRight,
                    JoypadPovUp, JoypadPovDown}) {
    EXPECT_NE(Text(2000 + input), "") << input;
  }
}

}  // namespace
