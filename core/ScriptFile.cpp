// Opening a script by name through the file layer, kept apart from the line and token logic
// so that code reading texts already in memory does not pull in the file layer.
#include "core/Cdata.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "core/ScriptReader.h"

i32 OpenScriptFile(ScriptReader* reader, const char* path) {
  CloseScriptFile(reader);
  if (path == nullptr) return 0;
  u32 size = 0;
  // A container that fails its checks gives nothing and is read again as a plain file.
  u8* bytes = LoadCdataFile(path, &size);
  if (bytes == nullptr) bytes = LoadWholeFile(path, &size);
  if (bytes == nullptr) return 0;
  const i32 ok = OpenScriptText(reader, bytes, size);
  MemFree(bytes);
  return ok;
}
