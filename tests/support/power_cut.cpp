// A power cut for the record, preloaded into the game (LD_PRELOAD). It keeps, for the record's
// files, what each write since the file's last fsync overwrote, and when the power goes it puts
// that back: each file is left as its last fsync left it, as a disk that loses its cache would
// leave it. The shared-memory index is never synced, so it goes empty.
//
// The power goes when the game kills itself with SIGKILL (its --kill-after-commits), or just
// before the Nth write to a record file when VELTRAP_POWER_CUT_AT_WRITE=N. Before cutting, the
// files are copied as a kill alone would have left them, to `<file>.before-cut` (the log to
// `record.db.before-cut-wal`), so a test can compare what the cut kept with what the game had
// reported saved.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What a file held at its last fsync, as far as the writes since have changed it.
struct SinceSync {
  off_t size = 0;
  // Old bytes in the order they were overwritten; put back in the opposite order.
  std::vector<std::pair<off_t, std::string>> overwritten;
};

std::recursive_mutex guard;
std::map<std::string, SinceSync>& changed() {
  static auto* files = new std::map<std::string, SinceSync>;
  return *files;
}
long writesLeft = -1;
// Where the record's files are, once one has been written or synced.
std::string& recordFolder() {
  static auto* folder = new std::string;
  return *folder;
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using TruncateFn = int (*)(int, off_t);
using SyncFn = int (*)(int);
using KillFn = int (*)(pid_t, int);

bool endsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The record's file or its write-ahead log behind `fd`, or "".
std::string recordFile(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return {};
  const std::string path(target, static_cast<size_t>(n));
  if (!endsWith(path, "/record.db") && !endsWith(path, "/record.db-wal")) return {};
  recordFolder() = path.substr(0, path.rfind('/') + 1);
  return path;
}

void copyFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  char buffer[1 << 16];
  for (ssize_t n; out >= 0 && (n = read(in, buffer, sizeof buffer)) > 0;) {
    real<WriteFn>("write")(out, buffer, static_cast<size_t>(n));
  }
  if (out >= 0) close(out);
  close(in);
}

void cutThePower() {
  if (recordFolder().empty()) return;
  const std::string record = recordFolder() + "record.db";
  copyFile(record, record + ".before-cut");
  copyFile(record + "-wal", record + ".before-cut-wal");
  copyFile(record + "-shm", record + ".before-cut-shm");
  for (auto& [path, since] : changed()) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (auto old = since.overwritten.rbegin(); old != since.overwritten.rend(); ++old) {
      real<PwriteFn>("pwrite")(fd, old->second.data(), old->second.size(), old->first);
    }
    real<TruncateFn>("ftruncate")(fd, since.size);
    close(fd);
  }
  truncate((record + "-shm").c_str(), 0);
}

// Notes what writing `length` bytes at `offset` of the file behind `fd` overwrites; false when
// the power goes instead.
bool beforeWrite(int fd, off_t offset, size_t length) {
  const std::string path = recordFile(fd);
  if (path.empty()) return true;
  if (writesLeft > 0 && --writesLeft == 0) {
    cutThePower();
    real<KillFn>("kill")(getpid(), SIGKILL);
  }
  auto [entry, fresh] = changed().try_emplace(path);
  SinceSync& since = entry->second;
  if (fresh) {
    struct stat status {};
    fstat(fd, &status);
    since.size = status.st_size;
  }
  if (offset < since.size) {
    std::string old(std::min<size_t>(length, static_cast<size_t>(since.size - offset)), '\0');
    const ssize_t n = pread(fd, old.data(), old.size(), offset);
    old.resize(n > 0 ? static_cast<size_t>(n) : 0);
    since.overwritten.emplace_back(offset, std::move(old));
  }
  return true;
}

void synced(int fd) {
  const std::string path = recordFile(fd);
  if (!path.empty()) changed().erase(path);
}

[[gnu::constructor]] void readSettings() {
  if (const char* at = std::getenv("VELTRAP_POWER_CUT_AT_WRITE")) writesLeft = std::atol(at);
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* data, size_t length, off_t offset) {
  std::lock_guard lock(guard);
  beforeWrite(fd, offset, length);
  return real<PwriteFn>("pwrite")(fd, data, length, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t length, off_t offset) {
  return pwrite(fd, data, length, offset);
}

ssize_t write(int fd, const void* data, size_t length) {
  std::lock_guard lock(guard);
  if (!recordFile(fd).empty()) beforeWrite(fd, lseek(fd, 0, SEEK_CUR), length);
  return real<WriteFn>("write")(fd, data, length);
}

int ftruncate(int fd, off_t length) {
  std::lock_guard lock(guard);
  const std::string path = recordFile(fd);
  if (!path.empty()) {
    struct stat status {};
    fstat(fd, &status);
    // What is cut off is overwritten too, as far as the last fsync is concerned.
    if (length < status.st_size)
      beforeWrite(fd, length, static_cast<size_t>(status.st_size - length));
  }
  return real<TruncateFn>("ftruncate")(fd, length);
}

int ftruncate64(int fd, off_t length) {
  return ftruncate(fd, length);
}

int fsync(int fd) {
  std::lock_guard lock(guard);
  const int done = real<SyncFn>("fsync")(fd);
  if (done == 0) synced(fd);
  return done;
}

int fdatasync(int fd) {
  std::lock_guard lock(guard);
  const int done = real<SyncFn>("fdatasync")(fd);
  if (done == 0) synced(fd);
  return done;
}

int kill(pid_t pid, int signal) {
  if (signal == SIGKILL && pid == getpid()) {
    std::lock_guard lock(guard);
    cutThePower();
  }
  return real<KillFn>("kill")(pid, signal);
}

}  // extern "C"
