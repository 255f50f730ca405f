/*
 * Implements the test helpers on POSIX calls. A ScratchFolder brackets a test: its constructor
 * moves the process into a new folder, and its destructor unmounts archives, moves back and
 * deletes the folder. The working directory and the archive table belong to the whole process, so
 * nested folders must be destroyed in reverse order of creation.
 */
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileTestKit.h"
#include "core/GameFile.h"

namespace {
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }
}  // namespace

ScratchFolder::ScratchFolder() {
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) != nullptr) previous_ = cwd;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/ov2-files-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a scratch folder\n");
    std::abort();
  }
  path_ = buffer.data();
  if (chdir(path_.c_str()) != 0) std::abort();
}

ScratchFolder::~ScratchFolder() {
  UnmountAllArchives();
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::abort();
  // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
  // keeps links from being followed.
  nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes PatternBytes(std::size_t size, u32 seed) {
  Bytes out(size);
  u32 state = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    out[i] = static_cast<u8>(state >> 16);
  }
  return out;
}

bool WriteDiskFile(const std::string& path, const Bytes& bytes) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    // A folder that already exists makes mkdir fail, which is ignored; a real failure shows when
    // fopen fails.
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // fwrite of zero bytes returns 0, so empty content is not written at all.
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, f) == 1;
  return std::fclose(f) == 0 && ok;
}

Bytes ReadDiskFile(const std::string& path, bool* ok) {
  Bytes out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (ok != nullptr) *ok = f != nullptr;
  if (f == nullptr) return out;
  u8 chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return out;
}

bool WriteArchiveOf(const std::string& path, const std::vector<NamedBytes>& entries) {
  std::vector<ArchiveSource> sources;
  for (const NamedBytes& e : entries) {
    sources.push_back(ArchiveSource{e.name.c_str(), e.bytes.data(), static_cast<u32>(e.bytes.size())});
  }
  return WriteArchiveFile(path.c_str(), sources.data(), static_cast<u32>(sources.size())) == 1;
}

void UnmountAllArchives() {
  for (ArchiveSlot& slot : ArchiveSlots) {
    // UnmountArchive closes the first slot with this path; earlier slots are already free, so that
    // is this one.
    if (slot.stream != nullptr) UnmountArchive(slot.path);
  }
}

bool AllArchiveSlotsFree() {
  for (const ArchiveSlot& slot : ArchiveSlots) {
    if (slot.stream != nullptr || slot.directory != nullptr) return false;
  }
  return true;
}

int RunWithFileSizeLimit(long limit, const std::function<int()>& body) {
  // Unflushed output would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of ending us
    const struct rlimit cap = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) _exit(200);
    const int result = body();
    std::fflush(nullptr);
    // _exit runs no exit handlers and flushes nothing, hence the flush above.
    _exit(result);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
