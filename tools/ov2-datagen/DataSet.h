// The stand-in data set as files: every asset encoded in its game format under its exact
// name ("RES\..."), written below an output folder and packed into the archive
// "OSTREVA2.DAT" there with the project's archive builder.
#pragma once

#include <string>
#include <vector>

#include "ArtSet.h"
#include "core/Types.h"

namespace datagen {

inline constexpr const char* ArchiveFileName = "OSTREVA2.DAT";

struct Asset {
  std::string name;  // as the game asks for it, with backslashes
  std::vector<u8> bytes;
};

// Paints the art (PaintArtSet), encodes every asset and adds the sound files, in a fixed
// order; 1, or 0 with a message on stderr when an encoder refuses its input.
i32 BuildDataSet(std::vector<Asset>* assets);
// Encodes the assets of art already painted.
i32 EncodeDataSet(const ArtSet& art, std::vector<Asset>* assets);
// Packs the constants file of data/ (RES\OSTREVA2.CDA); 1, or 0 with a message.
i32 AddConstantsAsset(std::vector<Asset>* assets);
// Writes each asset as OUTDIR/RES/... and the archive OUTDIR/OSTREVA2.DAT; 1 or 0.
i32 WriteDataSet(const std::vector<Asset>& assets, const std::string& outDir);

// The JPEG quality of the full-screen pictures and of the menu pictures' strips.
inline constexpr i32 PictureQuality = 86;
inline constexpr i32 MenuQuality = 92;
// The colour that marks transparent pixels in the menu pictures; no art pixel takes it.
inline constexpr u32 MenuKeyColour = 0xFF00FE;

}  // namespace datagen
