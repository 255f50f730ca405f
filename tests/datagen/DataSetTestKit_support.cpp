#include "DataSetTestKit.h"

#include <cmath>

#include "core/GameFile.h"
#include "graphics/ScreenFormat.h"

std::string GameArchivePath() { return std::string(OV2_BINARY_DIR) + "/game/OSTREVA2.DAT"; }

MountedDataSet::MountedDataSet() : ok_(MountArchive(GameArchivePath().c_str()) != 0) {}
MountedDataSet::~MountedDataSet() {
  if (ok_) UnmountArchive(GameArchivePath().c_str());
}

const std::vector<MenuPicture>& MenuPictures() {
  // The menu pictures, their loader's y offsets and the frames the menus draw: four for a
  // menu item (normal, hover, pressed, current), mission and skill buttons (frames 0, 1 and
  // 3), the help strip's refusal frame 3, the play button's pressed frame 2, and the three
  // frames of the loading animation.
  static const std::vector<MenuPicture> pictures = {
      {"RES\\UI\\MMCONT.J24", -18, 4, false},  {"RES\\UI\\MMNEW.J24", -18, 4, false},   {"RES\\UI\\MMOPT.J24", -18, 4, false},
      {"RES\\UI\\MMHSC.J24", -18, 4, false},   {"RES\\UI\\MMHE.J24", -18, 4, false},    {"RES\\UI\\MMAB.J24", -18, 4, false},
      {"RES\\UI\\MMMORE.J24", -18, 4, false},  {"RES\\UI\\MMQU.J24", -18, 4, false},    {"RES\\UI\\PMTIT.J24", -33, 1, false},
      {"RES\\UI\\PMRET.J24", -33, 4, false},   {"RES\\UI\\PMOPT.J24", -33, 4, false},   {"RES\\UI\\PMQM.J24", -33, 4, false},
      {"RES\\UI\\PMQW.J24", -33, 4, false},    {"RES\\UI\\SELGAME.J24", 0, 1, true},    {"RES\\UI\\MISSION1.J24", 0, 4, false},
      {"RES\\UI\\MISSION2.J24", 0, 4, false},  {"RES\\UI\\MISSION3.J24", 0, 4, false},  {"RES\\UI\\MISSION4.J24", 0, 4, false},
      {"RES\\UI\\MISSION5.J24", 0, 4, false},  {"RES\\UI\\MISSION6.J24", 0, 4, false},  {"RES\\UI\\SELHELP.J24", 0, 4, false},
      {"RES\\UI\\SKILL.J24", 0, 1, false},     {"RES\\UI\\SKILL0.J24", 0, 4, false},    {"RES\\UI\\SKILL1.J24", 0, 4, false},
      {"RES\\UI\\SKILL2.J24", 0, 4, false},    {"RES\\UI\\SELECTM.J24", 0, 1, false},   {"RES\\UI\\PLAYBUT.J24", 0, 3, false},
      {"RES\\UI\\HELP.J24", 0, 1, true},       {"RES\\UI\\LOADING.J24", 0, 3, false},   {"RES\\UI\\LOADGAME.J24", 300, 1, false},
  };
  return pictures;
}

const MenuPicture* FindMenuPicture(const std::string& file) {
  for (const MenuPicture& p : MenuPictures()) {
    if (file == p.file) return &p;
  }
  return nullptr;
}

const std::vector<std::string>& ExpectedAssetNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"RES\\TABLES\\P_FIELD.PAL", "RES\\TABLES\\P_FIELD.MAM", "RES\\TGA\\BALLMAP.LSC",
                                  "RES\\TGA\\BALLMAPR.LSC",   "RES\\ANIM\\FM_02.IMG",     "RES\\FONT\\FONT_BIG.IMG",
                                  "RES\\FONT\\MSG_FONT.IMG",  "RES\\FONT\\DIG_1024.IMG",  "RES\\FONT\\DIG_800.IMG",
                                  "RES\\FONT\\DIG_640.IMG",   "RES\\TGA\\FS_0000.JPG",    "RES\\TGA\\F_0000.JPG",
                                  "RES\\TGA\\PF_0000.JPG",    "RES\\TGA\\MISSIONC.JPG",   "RES\\TGA\\GAMEOVER.JPG",
                                  "RES\\TGA\\YOUWON.JPG"};
    for (int i = 1; i <= 6; ++i) n.push_back("RES\\TGA\\BG_000" + std::to_string(i) + ".JPG");
    for (const MenuPicture& p : MenuPictures()) n.push_back(p.file);
    return n;
  }();
  return names;
}

bool LoadPlacedPicture(const MenuPicture& picture, PlacedPicture* out) {
  *out = PlacedPicture{};
  ResampleFillBlack = picture.blackFill ? 1 : 0;
  const i32 ok = datagen::LoadJ24Asset(&out->sprite, picture.file);
  ResampleFillBlack = 0;
  if (ok == 0) return false;
  out->left = out->sprite.x;
  out->top = out->sprite.y + static_cast<i32>(std::trunc(picture.yOffset * Screen.scale));
  out->right = out->left + out->sprite.width;
  out->bottom = out->top + out->sprite.height;
  return true;
}

void FreePlacedPicture(PlacedPicture* p) { FreeJ24Sprite(&p->sprite); }
