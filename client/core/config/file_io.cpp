// POSIX file access for the configuration files.
#include "config/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace korvane::config {
namespace {

// A replacement's temporary file is the file's name with this suffix, its X's made unique by
// mkostemp from letters and digits.
constexpr char kTemporarySuffix[] = ".XXXXXX";

// Count down to the write and the fsync that fail (failNth...ForTests); 0 = no failure planned.
std::atomic<int> g_writesUntilFailure{0};
std::atomic<int> g_syncsUntilFailure{0};

bool injectedFailure(std::atomic<int> &countdown) {
  int left = countdown.load();
  while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

// Closes a descriptor on every path out of a function.
class Fd {
public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return m_fd; }
  // Closes now and reports whether the close succeeded (a failed close may mean lost data).
  bool close() {
    int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

private:
  int m_fd;
};

bool writeAll(int fd, std::string_view bytes) {
  if (injectedFailure(g_writesUntilFailure)) {
    errno = ENOSPC;
    return false;
  }
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Flushes a file's data to disk.
bool syncData(int fd) {
  if (injectedFailure(g_syncsUntilFailure)) {
    errno = EIO;
    return false;
  }
  return ::fsync(fd) == 0;
}

// `name` is one that FileReplacement gives the temporary file of `fileName`.
bool isTemporaryName(std::string_view name, std::string_view fileName) {
  const size_t uniquePart = std::string_view(kTemporarySuffix).size() - 1; // the X's after the dot
  if (name.size() != fileName.size() + 1 + uniquePart || !name.starts_with(fileName) ||
      name[fileName.size()] != '.') {
    return false;
  }
  for (char c : name.substr(fileName.size() + 1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string folderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes a folder's entries, so a rename in it survives a crash. Best effort: not every file
// system can sync a folder.
void syncFolderOf(const std::string &path) {
  Fd fd(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) (void)::fsync(fd.get());
}

} // namespace

void failNthWriteForTests(int k) { g_writesUntilFailure.store(k > 0 ? k : 0); }

void failNthFsyncForTests(int k) { g_syncsUntilFailure.store(k > 0 ? k : 0); }

Status readWholeFile(const std::string &path, std::string &bytes) {
  bytes.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? Status::NotFound : Status::ReadError;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return Status::ReadError;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return Status::ReadError;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return Status::Ok;
}

Status writeWholeFile(const std::string &path, std::string_view bytes, mode_t mode) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return Status::WriteError;
  if (!writeAll(fd.get(), bytes)) return Status::WriteError;
  return fd.close() ? Status::Ok : Status::WriteError;
}

FileReplacement::~FileReplacement() {
  if (!m_tmpPath.empty()) ::unlink(m_tmpPath.c_str());
}

Status FileReplacement::prepare(const std::string &path, std::string_view bytes, mode_t mode, bool keepMode) {
  if (!m_tmpPath.empty()) ::unlink(m_tmpPath.c_str());
  m_tmpPath.clear();
  m_path = path;

  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) {
    return Status::WriteError;
  }
  if (exists && keepMode) mode = old.st_mode & 07777;

  std::string tmpl = path + kTemporarySuffix;
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return Status::WriteError;
  m_tmpPath = name.data();
  // The owner is kept where the system allows it (a privileged run rewriting a user's file).
  if (exists && keepMode && old.st_uid != ::geteuid()) (void)::fchown(fd.get(), old.st_uid, old.st_gid);
  bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes) && syncData(fd.get());
  ok = fd.close() && ok;
  if (ok) return Status::Ok;
  ::unlink(m_tmpPath.c_str());
  m_tmpPath.clear();
  return Status::WriteError;
}

Status FileReplacement::commit() {
  if (m_tmpPath.empty()) return Status::WriteError;
  const bool renamed = ::rename(m_tmpPath.c_str(), m_path.c_str()) == 0;
  if (!renamed) ::unlink(m_tmpPath.c_str());
  m_tmpPath.clear();
  if (!renamed) return Status::WriteError;
  syncFolderOf(m_path);
  return Status::Ok;
}

Status rewriteFileKeepingMode(const std::string &path, std::string_view bytes, mode_t newFileMode) {
  FileReplacement replacement;
  if (Status s = replacement.prepare(path, bytes, newFileMode, true); s != Status::Ok) return s;
  return replacement.commit();
}

Status replaceFileAtomically(const std::string &path, std::string_view bytes, mode_t mode,
                             const std::function<void()> &beforeRename) {
  FileReplacement replacement;
  if (Status s = replacement.prepare(path, bytes, mode, false); s != Status::Ok) return s;
  if (beforeRename) beforeRename();
  return replacement.commit();
}

void removeLeftoverTemporaries(const std::string &path) {
  const std::string fileName = path.substr(path.find_last_of('/') + 1);
  DIR *dir = ::opendir(folderOf(path).c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent *entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name, fileName)) continue;
    // Only a plain file can be one: a link or folder of that name is someone else's.
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      (void)::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

} // namespace korvane::config
