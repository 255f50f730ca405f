#include <gtest/gtest.h>

#include <set>

#include "platform/Joypad.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "platform/sdl/SdlBackend.h"

using namespace platform;

namespace {

LResult Quiet(WindowHandle, u32, WParam, LParam) { return 0; }

TEST(SdlScancodes, TableIsOneToOneAndCoversTheExtendedKeys) {
  u32 count = 0;
  const sdl::ScancodeMapping* table = sdl::ScancodeTable(&count);
  ASSERT_GT(count, 100u);
  std::set<i32> sdlSeen;
  std::set<u32> scanSeen;
  for (u32 i = 0; i < count; ++i) {
    EXPECT_TRUE(sdlSeen.insert(table[i].sdlScancode).second) << "SDL scancode twice: " << table[i].sdlScancode;
    EXPECT_TRUE(scanSeen.insert(table[i].scanCode).second) << "scan code twice: " << table[i].scanCode;
    EXPECT_GT(table[i].scanCode, 0u);
    EXPECT_LT(table[i].scanCode, 256u);
    EXPECT_EQ(sdl::ScanCodeFromSdlScancode(table[i].sdlScancode), table[i].scanCode);
  }
  const u32 extended[] = {0x9C, 0x9D, 0xB5, 0xB8, 0xC5, 0xC7, 0xC8, 0xC9, 0xCB,
                          0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xDB, 0xDC, 0xDD};
  for (const u32 code : extended) EXPECT_EQ(scanSeen.count(code), 1u) << std::hex << code;
  for (u32 code = 0x01; code <= 0x53; ++code) EXPECT_EQ(scanSeen.count(code), 1u) << "main block " << code;
  EXPECT_EQ(sdl::ScanCodeFromSdlScancode(-1), 0u);
  EXPECT_EQ(sdl::ScanCodeFromSdlScancode(100000), 0u);
}

// The default bindings name these keys by position; a PC keyboard has them there.
TEST(SdlScancodes, DefaultBindingKeysByPosition) {
  struct Case {
    const char* sdlName;
    u32 scanCode;
  };
  const Case cases[] = {{"Left Shift", 42}, {"Right Shift", 54}, {"Z", 44}, {"Space", 57},
                        {"/", 53},          {"Return", 28},      {"Escape", 1}, {"Keypad Enter", 0x9C},
                        {"Right Ctrl", 0x9D}, {"Up", 0xC8},      {"Delete", 0xD3}, {"Application", 0xDD}};
  for (const Case& c : cases) EXPECT_EQ(sdl::ScanCodeForSdlKeyName(c.sdlName), c.scanCode) << c.sdlName;
  EXPECT_EQ(sdl::ScanCodeForSdlKeyName("no such key"), 0u);
}

TEST(ScanCodes, VirtualKeysOfTheKeysTheGameNames) {
  struct Case {
    u32 scanCode;
    u32 virtualKey;
  };
  const Case cases[] = {{0x1C, VK_RETURN}, {0x39, VK_SPACE}, {0x01, VK_ESCAPE}, {0x0F, VK_TAB},
                        {0xC8, VK_UP},     {0xD0, VK_DOWN},  {0x3B, VK_F1},     {0xC5, VK_PAUSE},
                        {0x2A, VK_SHIFT},  {0x36, VK_SHIFT}, {0x1E, 'A'},       {0x0B, '0'},
                        {0x44, VK_F1 + 9}, {0x58, VK_F1 + 11}, {0xD3, VK_DELETE}, {0xDD, VK_APPS},
                        {0x52, VK_NUMPAD0}, {0xB5, VK_DIVIDE}, {0x00, 0},       {0xFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromScanCode(c.scanCode), c.virtualKey) << std::hex << c.scanCode;
  EXPECT_EQ(VirtualKeyFromScanCode(256), 0u);
}

class KeyboardDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    null::Install();
    main = CreateMainWindow(nullptr, "keys", 640, 480, Quiet);
    ASSERT_NE(main, 0u);
  }
  WindowHandle main = 0;
  u8 state[KeyStateSize] = {};
};

TEST_F(KeyboardDevice, ReadsOnlyWhileAcquiredAndFocused) {
  EXPECT_EQ(ReadKeyboard(state), KeyboardReadFailed);  // no device yet
  EXPECT_EQ(AcquireKeyboard(1), 0);
  ASSERT_EQ(CreateKeyboard(main), 1);
  EXPECT_EQ(ReadKeyboard(state), KeyboardNotAcquired);
  ASSERT_EQ(AcquireKeyboard(1), 1);
  null::KeyDown(ScanSpace);
  null::KeyDown(0xC8);
  ASSERT_EQ(ReadKeyboard(state), KeyboardReadOk);
  EXPECT_EQ(state[ScanSpace], 0x80);
  EXPECT_EQ(state[0xC8], 0x80);
  EXPECT_EQ(state[ScanZ], 0);
  null::KeyUp(ScanSpace);
  ASSERT_EQ(ReadKeyboard(state), KeyboardReadOk);
  EXPECT_EQ(state[ScanSpace], 0);

  null::SetFocus(0);
  state[0xC8] = 0x55;
  EXPECT_EQ(ReadKeyboard(state), KeyboardInputLost);
  EXPECT_EQ(state[0xC8], 0x55);  // left alone
  EXPECT_EQ(AcquireKeyboard(1), 0);  // another window has the focus
  EXPECT_EQ(ReadKeyboard(state), KeyboardInputLost);
  null::SetFocus(1);
  ASSERT_EQ(AcquireKeyboard(1), 1);
  EXPECT_EQ(ReadKeyboard(state), KeyboardReadOk);
  EXPECT_EQ(state[0xC8], 0);  // keys were let go while away

  EXPECT_EQ(AcquireKeyboard(0), 1);
  EXPECT_EQ(ReadKeyboard(state), KeyboardNotAcquired);
  ReleaseKeyboard();
  ReleaseKeyboard();
  EXPECT_EQ(ReadKeyboard(state), KeyboardReadFailed);
}

TEST_F(KeyboardDevice, CreationCanFail) {
  null::SetKeyboardCreateFails(1);
  EXPECT_EQ(CreateKeyboard(main), 0);
  EXPECT_EQ(CreateKeyboard(999), 0);
}

TEST(Joypads, CountAndPositionReads) {
  null::Install();
  EXPECT_EQ(CountJoypads(), 0u);
  JoypadPosition p{1, 2, 3, 4};
  EXPECT_EQ(ReadJoypad(0, &p), 0);
  EXPECT_EQ(p.x, 0u);
  null::Joypad(0)->connected = 1;
  null::Joypad(0)->position = JoypadPosition{100, 65535, 0x80000001u, 9000};
  null::Joypad(1)->connected = 1;
  EXPECT_EQ(CountJoypads(), 2u);
  ASSERT_EQ(ReadJoypad(0, &p), 1);
  EXPECT_EQ(p.x, 100u);
  EXPECT_EQ(p.y, 65535u);
  EXPECT_EQ(p.buttons, 0x80000001u);
  EXPECT_EQ(p.pov, 9000u);
  ASSERT_EQ(ReadJoypad(1, &p), 1);
  EXPECT_EQ(p.x, JoypadAxisCentre);
  EXPECT_EQ(p.pov, JoypadPovCentred);
  null::Joypad(1)->failFromRead = 1;
  EXPECT_EQ(ReadJoypad(1, &p), 0);
  EXPECT_EQ(ReadJoypad(7, &p), 0);
}

}  // namespace
