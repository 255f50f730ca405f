#include "ArtSet.h"

namespace datagen {

const std::vector<const char*>& PictureNames() {
  static const std::vector<const char*> names = {
      "RES\\TGA\\FS_0000.JPG",  "RES\\TGA\\F_0000.JPG",   "RES\\TGA\\PF_0000.JPG",  "RES\\TGA\\BG_0001.JPG",
      "RES\\TGA\\BG_0002.JPG",  "RES\\TGA\\BG_0003.JPG",  "RES\\TGA\\BG_0004.JPG",  "RES\\TGA\\BG_0005.JPG",
      "RES\\TGA\\BG_0006.JPG",  "RES\\TGA\\MISSIONC.JPG", "RES\\TGA\\GAMEOVER.JPG", "RES\\TGA\\YOUWON.JPG"};
  return names;
}

void PaintArtSet(ArtSet* art) {
  const std::vector<const char*>& names = PictureNames();
  art->pictures.clear();
  art->pictures.push_back({names[0], PaintStartupPicture()});
  art->pictures.push_back({names[1], PaintTitlePicture()});
  art->pictures.push_back({names[2], PaintTableArt(&art->table) != 0 ? art->table.picture : PaintPlaceholderTable()});
  for (i32 s = 1; s <= StageCount; ++s) art->pictures.push_back({names[static_cast<size_t>(2 + s)], PaintStageBackground(s)});
  art->pictures.push_back({names[9], PaintMissionCompletePicture()});
  art->pictures.push_back({names[10], PaintGameOverPicture()});
  art->pictures.push_back({names[11], PaintYouWonPicture()});
  Image backdrop = PaintMenuBackdrop();
  UiInputs in{&backdrop, &art->pictures[0].image, {}};
  for (i32 s = 0; s < StageCount; ++s) in.stages[s] = &art->pictures[static_cast<size_t>(3 + s)].image;
  art->ui = PaintUiPictures(in);
  art->fonts.clear();
  for (const FontDesign& f : FontDesigns()) art->fonts.push_back(PaintFontStrip(f));
  art->prompt = PaintTitlePrompt();
  art->ballMap = PaintBallMap(false);
  art->fireballMap = PaintBallMap(true);
  art->foes = PaintFoeSprites();

  std::vector<PaletteSample> samples;
  for (const NamedPicture& p : art->pictures) samples.push_back({&p.image, 2});
  for (const J24Art& a : art->ui) {
    for (const Image& f : a.frames) samples.push_back({&f, f.width >= 1024 ? 2 : 1});
  }
  for (const GlyphStripArt& f : art->fonts) samples.push_back({&f.colour, 1});
  for (const GlyphStripArt& f : art->prompt) samples.push_back({&f.colour, 1});
  for (const J24Art& a : art->table.anims) samples.push_back({&a.frames[0], 2});
  for (const Image& f : art->table.ballFrames) samples.push_back({&f, 1});
  samples.push_back({&art->ballMap, 1});
  samples.push_back({&art->fireballMap, 1});
  for (const FoeSprite& f : art->foes) samples.push_back({&f.sample, 1});
  art->palette = BuildGamePalette(samples);
}

}  // namespace datagen
