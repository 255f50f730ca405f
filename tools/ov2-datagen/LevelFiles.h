// The level script of the data set: the hand-written level index and level files of the
// sources' levels folder, packed as "RES\RQ2LEVEL.SCC" and "RES\LEVELS\...".
#pragma once

#include <string>
#include <vector>

#include "DataSet.h"
#include "core/Types.h"

namespace datagen {

// The folder of the level sources.
std::string LevelSourceFolder();
// Adds the index and every level file, in name order; 1, or 0 with a message on stderr
// when a file cannot be read.
i32 AddLevelScriptAssets(std::vector<Asset>* assets);

}  // namespace datagen
