// The constants file of the data set: the commented source of data/ packed as a CDATA
// container under the name the game reads.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "DataSet.h"
#include "core/Cdata.h"
#include "core/FormatKeys.h"
#include "core/Memory.h"

namespace datagen {

i32 AddConstantsAsset(std::vector<Asset>* assets) {
  const std::string source = std::string(OV2_DATA_DIR) + "/physics-constants.txt";
  std::ifstream in(source, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  u32 size = 0;
  u8* image = nullptr;
  if (!text.empty()) {
    image = WrapCdataImage(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()), DefaultCdataKey, 0, &size);
  }
  if (!image) {
    std::fprintf(stderr, "ov2-datagen: cannot read or pack %s\n", source.c_str());
    return 0;
  }
  assets->push_back({"RES\\OSTREVA2.CDA", std::vector<u8>(image, image + size)});
  MemFree(image);
  return 1;
}

}  // namespace datagen
