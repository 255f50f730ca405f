// Clocks, the single running copy, restart, settings, the browser and the string table.
#include "platform/System.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Backend.h"
#include "platform/LayerInternal.h"
#include "platform/PosixServices.h"

namespace platform {
namespace {

const StringTableEntry* Strings;
u32 StringCount;

constexpr u32 MaxRestartArguments = 15;
constexpr u32 MaxUrlLength = 4096;

u32 StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *prefix) return 0;
  }
  return 1;
}

// The first line of a file into out; 0 when missing, unreadable or too long.
i32 ReadFirstLine(const char* path, char* out, u32 capacity) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  u32 length = 0;
  i32 ok = 1;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF || c == '\n' || c == '\r') break;
    if (c == '\0' || length + 1 >= capacity) {
      ok = 0;
      break;
    }
    out[length++] = static_cast<char>(c);
  }
  std::fclose(file);
  out[ok ? length : 0] = '\0';
  return ok && length > 0 ? 1 : 0;
}

}  // namespace

namespace internal {
void ResetSystemState() {
  Strings = nullptr;
  StringCount = 0;
}
}  // namespace internal

f64 GetClockMs() { return CurrentBackend().clockMs(); }

u32 GetTickMs() {
  const f64 ms = CurrentBackend().clockMs();
  return ms <= 0.0 ? 0u : static_cast<u32>(static_cast<u64>(ms));
}

void SleepMs(u32 ms) { CurrentBackend().sleepMs(ms); }

i32 CreateInstanceLock(const char* name) { return CurrentBackend().createInstanceLock(name); }

void ReleaseInstanceLock() { CurrentBackend().releaseInstanceLock(); }

i32 ActivateRunningInstance(const char* className) { return CurrentBackend().activateRunningInstance(className); }

u32 GetExecutablePath(char* out, u32 capacity) { return posix::ReadExecutablePath(out, capacity); }

i32 RestartProgram(const char* const* arguments, u32 count) {
  if (count > MaxRestartArguments || (count && arguments == nullptr)) return 0;
  static char path[4096];
  if (!GetExecutablePath(path, sizeof path)) return 0;
  const char* argv[MaxRestartArguments + 2] = {path};
  for (u32 i = 0; i < count; ++i) argv[i + 1] = arguments[i];
  argv[count + 1] = nullptr;
  StopPlatform();
  return CurrentBackend().execProgram(argv);
}

i32 SetWorkingDirectory(const char* path) { return path != nullptr && chdir(path) == 0 ? 1 : 0; }

i32 ReadInstallPathSetting(char* out, u32 capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = '\0';
  const u32 limit = capacity < InstallPathCapacity ? capacity : InstallPathCapacity;
  if (const char* value = std::getenv("OV2_INSTALL_PATH")) {
    const std::size_t length = std::strlen(value);
    if (length == 0 || length >= limit) return 0;
    std::memcpy(out, value, length + 1);
    return 1;
  }
  char path[1024];
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  int n = 0;
  if (config != nullptr && config[0] == '/') {
    n = std::snprintf(path, sizeof path, "%s/ostrevan2/install-path", config);
  } else if (home != nullptr && home[0] == '/') {
    n = std::snprintf(path, sizeof path, "%s/.config/ostrevan2/install-path", home);
  } else {
    return 0;
  }
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return 0;
  return ReadFirstLine(path, out, limit);
}

u32 IsOpenableUrl(const char* address) {
  if (address == nullptr) return 0;
  std::size_t skip = 0;
  if (StartsWithNoCase(address, "https://")) {
    skip = 8;
  } else if (StartsWithNoCase(address, "http://")) {
    skip = 7;
  } else {
    return 0;
  }
  const std::size_t length = std::strlen(address);
  if (length > MaxUrlLength || length == skip || address[skip] == '/') return 0;  // no host
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c <= 0x20 || c >= 0x7F) return 0;  // spaces, control characters and raw non-ASCII bytes
  }
  return 1;
}

i32 OpenUrl(const char* address) { return IsOpenableUrl(address) ? CurrentBackend().openUrl(address) : 0; }

void SetStringTable(const StringTableEntry* entries, u32 count) {
  Strings = entries;
  StringCount = entries ? count : 0;
}

u32 GetKeyNameText(LParam keyLParam, char* out, u32 capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = '\0';
  const u32 scanCode = KeyLParamScanCode(keyLParam);
  if (CurrentBackend().keyName == nullptr) return 0;
  const u32 length = CurrentBackend().keyName(scanCode, out, capacity);
  out[capacity - 1] = '\0';
  return length < capacity ? length : capacity - 1;
}

u32 GetUserDefaultLangID() {
  const u32 language = CurrentBackend().userLanguage ? CurrentBackend().userLanguage() : 0;
  return language ? language : 0x0409;
}

u32 LoadString(u32 id, char* out, u32 capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = '\0';
  for (u32 i = 0; i < StringCount; ++i) {
    if (Strings[i].id != id || Strings[i].text == nullptr) continue;
    const std::size_t length = std::strlen(Strings[i].text);
    const u32 copied = static_cast<u32>(length < capacity - 1 ? length : capacity - 1);
    std::memcpy(out, Strings[i].text, copied);
    out[copied] = '\0';
    return copied;
  }
  return 0;
}

void ShowErrorMessage(const char* title, const char* text) {
  CurrentBackend().showMessageBox(title ? title : "", text ? text : "");
}

i32 GetStickyKeysFlags(u32* flags) {
  if (flags != nullptr) *flags = 0;
  return 1;
}
i32 SetStickyKeysFlags(u32) { return 1; }
void DetachInputMethod(WindowHandle) {}
void RestoreInputMethod(WindowHandle) {}
void BeginTimerPeriod(u32) {}
void EndTimerPeriod(u32) {}

}  // namespace platform
