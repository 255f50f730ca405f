#include "resources/StringTable.h"

namespace {

const platform::StringTableEntry Strings[] = {
    {WindowTitleString, "Quillmorn Pinball: Ostrevan 2"},
    {110, "Version 1.00"},
    {DefaultPlayerName1String, "Player 1"},
    {DefaultPlayerName2String, "Player 2"},
    // The key-capture prompts, one per control action.
    {400, "Press a new key or button for Left Flipper."},
    {401, "Press a new key or button for Right Flipper."},
    {402, "Press a new key or button for Nudge from Left."},
    {403, "Press a new key or button for Nudge Up."},
    {404, "Press a new key or button for Nudge from Right."},
    {405, "Press a new key or button for Start."},
    // A binding's text: the device and the name of its key or input.
    {900, "Keyboard '%s'"},
    {901, "Joypad 1 '%s'"},
    {902, "Joypad 2 '%s'"},
    // Key names by scan code (1000 + code); codes without a name have no string.
    {1002, "1"}, {1003, "2"}, {1004, "3"}, {1005, "4"}, {1006, "5"}, {1007, "6"}, {1008, "7"}, {1009, "8"},
    {1010, "9"}, {1011, "0"}, {1012, "Hyphen"}, {1013, "Equals"}, {1014, "Backspace"}, {1015, "Tab"}, {1016, "Q"},
    {1017, "W"}, {1018, "E"}, {1019, "R"}, {1020, "T"}, {1021, "Y"}, {1022, "U"}, {1023, "I"}, {1024, "O"},
    {1025, "P"}, {1026, "Left Bracket"}, {1027, "Right Bracket"}, {1028, "Enter"}, {1029, "Left Control"},
    {1030, "A"}, {1031, "S"}, {1032, "D"}, {1033, "F"}, {1034, "G"}, {1035, "H"}, {1036, "J"}, {1037, "K"},
    {1038, "L"}, {1039, "Semicolon"}, {1040, "Apostrophe"}, {1041, "Accent Grave"}, {1042, "Left Shift"},
    {1043, "Backslash"}, {1044, "Z"}, {1045, "X"}, {1046, "C"}, {1047, "V"}, {1048, "B"}, {1049, "N"}, {1050, "M"},
    {1051, "Comma"}, {1052, "Period"}, {1053, "Slash"}, {1054, "Right Shift"}, {1055, "Numpad Multiply"},
    {1057, "Space"}, {1071, "Numpad 7"}, {1072, "Numpad 8"}, {1073, "Numpad 9"}, {1074, "Numpad Subtract"},
    {1075, "Numpad 4"}, {1076, "Numpad 5"}, {1077, "Numpad 6"}, {1078, "Numpad Add"}, {1079, "Numpad 1"},
    {1080, "Numpad 2"}, {1081, "Numpad 3"}, {1082, "Numpad 0"}, {1083, "Numpad Decimal"}, {1156, "Numpad Enter"},
    {1157, "Right Control"}, {1181, "Numpad Slash"}, {1199, "Home"}, {1200, "Up Arrow"}, {1201, "Page Up"},
    {1203, "Left Arrow"}, {1205, "Right Arrow"}, {1207, "End"}, {1208, "Down Arrow"}, {1209, "Page Down"},
    {1210, "Insert"}, {1211, "Delete"}, {1255, "Unknown"},
    // Joypad input names (2000 + input): 32 buttons, the stick's four directions, the hat's.
    {2000, "Button 1"}, {2001, "Button 2"}, {2002, "Button 3"}, {2003, "Button 4"}, {2004, "Button 5"},
    {2005, "Button 6"}, {2006, "Button 7"}, {2007, "Button 8"}, {2008, "Button 9"}, {2009, "Button 10"},
    {2010, "Button 11"}, {2011, "Button 12"}, {2012, "Button 13"}, {2013, "Button 14"}, {2014, "Button 15"},
    {2015, "Button 16"}, {2016, "Button 17"}, {2017, "Button 18"}, {2018, "Button 19"}, {2019, "Button 20"},
    {2020, "Button 21"}, {2021, "Button 22"}, {2022, "Button 23"}, {2023, "Button 24"}, {2024, "Button 25"},
    {2025, "Button 26"}, {2026, "Button 27"}, {2027, "Button 28"}, {2028, "Button 29"}, {2029, "Button 30"},
    {2030, "Button 31"}, {2031, "Button 32"}, {2032, "Left"}, {2033, "Right"}, {2034, "Up"}, {2035, "Down"},
    {2048, "POV Left"}, {2049, "POV Right"}, {2050, "POV Up"}, {2051, "POV Down"}, {2064, "Unknown"},
};

}  // namespace

const platform::StringTableEntry* GameStrings = Strings;
const u32 GameStringCount = sizeof Strings / sizeof Strings[0];

void InstallGameStrings() { platform::SetStringTable(Strings, GameStringCount); }
