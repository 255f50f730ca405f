// Lock file, activation socket, process start and replacement.
#include "platform/PosixServices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace platform::posix {
namespace {

constexpr char RequestByte = 'F';
constexpr int RequestWaitMs = 200;

u32 CopyText(const char* text, char* out, u32 capacity) {
  const std::size_t length = std::strlen(text);
  if (capacity == 0 || length >= capacity) return 0;
  std::memcpy(out, text, length + 1);
  return static_cast<u32>(length);
}

u32 IsPrivateFolder(const char* path) {
  struct stat info {};
  return lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() ? 1u : 0u;
}

// <folder>/<name><suffix> into a socket address; 0 when too long or unsafe.
u32 MakePath(const char* folder, const char* name, const char* suffix, char* out, std::size_t capacity) {
  if (folder == nullptr || !IsSafeName(name)) return 0;
  const int n = std::snprintf(out, capacity, "%s/%s%s", folder, name, suffix);
  return n > 0 && static_cast<std::size_t>(n) < capacity ? 1u : 0u;
}

u32 MakeSocketAddress(const char* folder, const char* className, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  return MakePath(folder, className, ".sock", address->sun_path, sizeof address->sun_path);
}

i32 ConnectTo(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

u32 GetRuntimeDirectory(char* out, u32 capacity) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) return CopyText(runtime, out, capacity);
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "/tmp/ostrevan2-%u", static_cast<unsigned>(getuid()));
  if (mkdir(fallback, 0700) != 0 && errno != EEXIST) return 0;
  if (!IsPrivateFolder(fallback)) return 0;  // someone else's folder, or a link
  return CopyText(fallback, out, capacity);
}

u32 IsSafeName(const char* name) {
  if (name == nullptr || name[0] == '\0' || name[0] == '.') return 0;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return 0;
  }
  return std::strlen(name) <= 64 ? 1u : 0u;
}

i32 TakeLockFile(const char* folder, const char* name, i32* fd) {
  char path[512];
  if (fd == nullptr || !MakePath(folder, name, ".lock", path, sizeof path)) return -1;
  const int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0) return -1;
  if (flock(file, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(file);
    return error == EWOULDBLOCK ? 0 : -1;
  }
  *fd = file;
  return 1;
}

void DropLockFile(i32 fd) {
  if (fd >= 0) close(fd);  // closing releases the lock; the file stays for the next copy
}

i32 OpenActivationListener(const char* folder, const char* className, i32* fd) {
  sockaddr_un address;
  if (fd == nullptr || !MakeSocketAddress(folder, className, &address)) return -1;
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      if (listen(listener, 8) != 0) break;
      *fd = listener;
      return 1;
    }
    if (errno != EADDRINUSE || attempt > 0) break;
    const int live = ConnectTo(address);
    if (live >= 0) {  // a running copy listens there
      close(live);
      close(listener);
      return 0;
    }
    unlink(address.sun_path);  // left behind by a copy that ended without cleaning up
  }
  close(listener);
  return -1;
}

u32 PollActivationListener(i32 fd) {
  if (fd < 0) return 0;
  u32 requested = 0;
  for (;;) {
    const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) break;
    // Only a connection that carries the request byte asks; a copy that merely probed
    // whether this one is alive closes without sending. The sender writes at once.
    pollfd wait{client, POLLIN, 0};
    char request = 0;
    if (poll(&wait, 1, RequestWaitMs) == 1 && recv(client, &request, 1, MSG_DONTWAIT) == 1 && request == RequestByte) {
      requested = 1;
    }
    close(client);
  }
  return requested;
}

void CloseActivationListener(i32 fd, const char* folder, const char* className) {
  if (fd < 0) return;
  close(fd);
  sockaddr_un address;
  if (MakeSocketAddress(folder, className, &address)) unlink(address.sun_path);
}

i32 SendActivationRequest(const char* folder, const char* className) {
  sockaddr_un address;
  if (!MakeSocketAddress(folder, className, &address)) return 0;
  const int fd = ConnectTo(address);
  if (fd < 0) return 0;
  const char request = RequestByte;
  const ssize_t sent = send(fd, &request, 1, MSG_NOSIGNAL);
  close(fd);
  return sent == 1 ? 1 : 0;
}

i32 SpawnDetached(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr) return 0;
  // The middle child exits at once, so the started program is nobody's zombie; a pipe
  // tells whether the exec succeeded.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return 0;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return 0;
  }
  if (child == 0) {
    close(report[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      setsid();
      execvp(argv[0], const_cast<char* const*>(argv));
      const char failed = 1;
      (void)!write(report[1], &failed, 1);
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  char failed = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &failed, 1);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0 ? 1 : 0;
}

i32 ReplaceProcess(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr) return 0;
  execv(argv[0], const_cast<char* const*>(argv));
  return 0;
}

u32 ReadExecutablePath(char* out, u32 capacity) {
  if (out == nullptr || capacity == 0) return 0;
  const ssize_t n = readlink("/proc/self/exe", out, capacity);
  if (n <= 0 || static_cast<u32>(n) >= capacity) {
    out[0] = '\0';
    return 0;
  }
  out[n] = '\0';
  return static_cast<u32>(n);
}

namespace {

constexpr int TerminationSignals[] = {SIGTERM, SIGINT};
std::atomic<u32> TerminationPending{0};
static_assert(std::atomic<u32>::is_always_lock_free);
struct sigaction KeptActions[std::size(TerminationSignals)];
u32 HandlersInstalled;

// A second signal before the game took the first ends the program the default way, so a
// copy that no longer answers can still be stopped.
void OnTerminationSignal(int signal) {
  if (TerminationPending.exchange(1) != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace

void InstallTerminationHandlers() {
  if (HandlersInstalled) return;
  TerminationPending.store(0);
  struct sigaction action{};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(TerminationSignals); ++i) {
    sigaction(TerminationSignals[i], &action, &KeptActions[i]);
  }
  HandlersInstalled = 1;
}

void RestoreTerminationHandlers() {
  if (!HandlersInstalled) return;
  for (std::size_t i = 0; i < std::size(TerminationSignals); ++i) {
    sigaction(TerminationSignals[i], &KeptActions[i], nullptr);
  }
  HandlersInstalled = 0;
}

u32 TakeTerminationRequest() { return TerminationPending.exchange(0); }

}  // namespace platform::posix
