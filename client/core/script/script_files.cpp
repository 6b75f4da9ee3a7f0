// Script files: a table of buffered, exclusively opened files.
#include "script/script_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace korvane::script {

namespace {

// Reads are served from, and writes gathered in, blocks of this size.
constexpr std::size_t kFileBufferBytes = 64 * 1024;

// Retries while a signal interrupts the open. O_NONBLOCK keeps the open from waiting, for example
// on a FIFO; ScriptFiles::open clears it once the file proves regular. O_CLOEXEC keeps the
// descriptor from passing to programs started later. Mode 0666 applies only to new files and is
// reduced by the umask.
int openFd(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

} // namespace

// One open file: a logical position, pending writes (one contiguous run) and a read-ahead block.
class ScriptFiles::File {
 public:
  File(int fd, std::pair<std::uint64_t, std::uint64_t> id) : m_fd(fd), m_id(id) {}
  // Pending bytes are written before the close, so erasing a File from the table completes its
  // close.
  ~File() {
    flush();
    ::close(m_fd);  // also releases the flock
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::pair<std::uint64_t, std::uint64_t> id() const { return m_id; }

  void write(std::string_view bytes) {
    // Any write drops the read cache, which could otherwise serve bytes older than this write.
    m_cache.clear();
    // Pending bytes must form one run ending at the position. Example: pending covers 0-9 and a
    // seek moved the position to 100; since 0+10 != 100, the old run is flushed and a new one
    // starts at 100.
    if (!m_pending.empty() && m_pendingStart + static_cast<std::int64_t>(m_pending.size()) != m_position) flush();
    if (m_pending.empty()) m_pendingStart = m_position;
    m_pending.append(bytes);
    m_position += static_cast<std::int64_t>(bytes.size());
    // Flushing once 64 KiB gather bounds the memory each file holds.
    if (m_pending.size() >= kFileBufferBytes) flush();
  }

  std::string read(std::size_t count) {
    std::string out;
    // Loops because cached() serves at most one block. Example: count 100000 from position 0 takes
    // 65536 bytes, then reads a new block at 65536. It stops short only when cached() is empty, at
    // end of file or on a read error.
    while (out.size() < count) {
      const std::string_view available = cached();
      if (available.empty()) break;
      const std::size_t take = std::min(available.size(), count - out.size());
      out.append(available.substr(0, take));
      m_position += static_cast<std::int64_t>(take);
    }
    return out;
  }

  // The position moves past each line ending. After a CR, the next byte is peeked, which may need
  // a fresh block when the CR ended one, and a following LF is skipped, so "a\r\nb" yields "a"
  // then "b". An empty line and end of file both give an empty string; endOfFile tells them apart.
  std::string readLine() {
    std::string line;
    for (;;) {
      const std::string_view available = cached();
      if (available.empty()) return line;
      const std::size_t end = available.find_first_of("\r\n");
      if (end == std::string_view::npos) {
        line.append(available);
        m_position += static_cast<std::int64_t>(available.size());
        // This block holds no line end: all of it joins the line, and reading goes on in the next
        // block.
        continue;
      }
      line.append(available.substr(0, end));
      m_position += static_cast<std::int64_t>(end) + 1;
      if (available[end] == '\r') {
        const std::string_view next = cached();
        if (!next.empty() && next.front() == '\n') ++m_position;
      }
      return line;
    }
  }

  std::int64_t size() {
    // Pending bytes are written first so fstat's size includes them. A failed fstat reads as
    // length 0.
    flush();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return 0;
    return st.st_size;
  }

  // Only the logical position moves, with no system call. A later write past the end lands there
  // through pwrite, leaving a gap.
  void seek(std::int64_t position) { m_position = position < 0 ? 0 : position; }
  // Flushes through size(). A position past the end also counts as the end.
  bool atEnd() { return m_position >= size(); }

  // Write failures are not reported: the pending bytes are dropped either way.
  void flush() {
    std::size_t done = 0;
    while (done < m_pending.size()) {
      // pwrite writes at the recorded start, whatever the descriptor's own offset. A partial write
      // continues from where it stopped, EINTR retries, and an error or zero-byte write stops.
      const ssize_t n = ::pwrite(m_fd, m_pending.data() + done, m_pending.size() - done,
                                 m_pendingStart + static_cast<std::int64_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    m_pending.clear();
  }

 private:
  // The cached bytes from the position on, reading a new block when the position left the cache;
  // empty at the end of the file (or when the file cannot be read).
  std::string_view cached() {
    const std::int64_t offset = m_position - m_cacheStart;
    // Reuses the cache while the position lies within it. Example: with a cache start of 0 and
    // 65536 bytes, position 70000 is outside, so a new block is read at 70000.
    if (!m_cache.empty() && offset >= 0 && offset < static_cast<std::int64_t>(m_cache.size())) {
      return std::string_view(m_cache).substr(static_cast<std::size_t>(offset));
    }
    // Pending writes go out first so the block read reflects them.
    flush();
    m_cache.resize(kFileBufferBytes);
    ssize_t n;
    do {
      n = ::pread(m_fd, m_cache.data(), m_cache.size(), m_position);
    } while (n < 0 && errno == EINTR);
    // A failed read or end of file leaves the cache empty, which callers take as the end.
    m_cache.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    m_cacheStart = m_position;
    return m_cache;
  }

  int m_fd;
  std::pair<std::uint64_t, std::uint64_t> m_id;
  std::int64_t m_position = 0;
  std::string m_pending;
  std::int64_t m_pendingStart = 0;
  std::string m_cache;
  std::int64_t m_cacheStart = 0;
};

ScriptFiles::ScriptFiles() = default;

ScriptFiles::~ScriptFiles() { closeAll(); }

std::int32_t ScriptFiles::open(const std::string& path, FileOpenMode mode) {
  if (path.empty()) return kNoFile;
  int fd = -1;
  switch (mode) {
    // ReadWrite and Create both open with O_CREAT. Only Create retries write-only, for a file that
    // allows writing but refuses read-write.
    case FileOpenMode::ReadWrite: fd = openFd(path, O_RDWR | O_CREAT); break;
    case FileOpenMode::ReadOnly: fd = openFd(path, O_RDONLY); break;
    case FileOpenMode::Create:
      fd = openFd(path, O_RDWR | O_CREAT);
      if (fd < 0) fd = openFd(path, O_WRONLY);
      break;
  }
  if (fd < 0) return kNoFile;

  std::lock_guard lock(m_mutex);
  struct stat st {};
  const bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Device and inode identify the file whatever path named it, so another name or link to an open
  // file is refused as well.
  const std::pair<std::uint64_t, std::uint64_t> id{st.st_dev, st.st_ino};
  // Exclusive use: refused while open here or locked by any other opener; the file is emptied
  // only once it is ours.
  if (!usable || m_inUse.contains(id) || m_lastHandle == std::numeric_limits<std::int32_t>::max() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0 || (mode == FileOpenMode::Create && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return kNoFile;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking mode returns once the file is known to be regular.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Pre-increment makes the first handle 1.
  const std::int32_t handle = ++m_lastHandle;
  m_files.emplace(handle, std::make_unique<File>(fd, id));
  m_inUse.insert(id);
  return handle;
}

void ScriptFiles::close(std::int32_t handle) {
  // kAllFiles goes to closeAll before locking, since closeAll takes the same non-recursive mutex.
  if (handle == kAllFiles) {
    closeAll();
    return;
  }
  std::lock_guard lock(m_mutex);
  const auto it = m_files.find(handle);
  if (it == m_files.end()) return;
  // The identity is released and the File destroyed under the lock, so a new open of the same file
  // waits until the flush and close have finished.
  m_inUse.erase(it->second->id());
  m_files.erase(it);
}

void ScriptFiles::closeAll() {
  std::lock_guard lock(m_mutex);
  // Destroying every File flushes and closes each one while the lock is held.
  m_files.clear();
  m_inUse.clear();
}

// The caller must hold m_mutex; every public method here locks it before calling find.
ScriptFiles::File* ScriptFiles::find(std::int32_t handle) {
  const auto it = m_files.find(handle);
  return it == m_files.end() ? nullptr : it->second.get();
}

std::int64_t ScriptFiles::length(std::int32_t handle) {
  std::lock_guard lock(m_mutex);
  File* file = find(handle);
  return file ? file->size() : -1;
}

void ScriptFiles::seek(std::int32_t handle, std::int64_t position) {
  std::lock_guard lock(m_mutex);
  if (File* file = find(handle)) file->seek(position);
}

bool ScriptFiles::endOfFile(std::int32_t handle) {
  std::lock_guard lock(m_mutex);
  File* file = find(handle);
  return file && file->atEnd();
}

void ScriptFiles::write(std::int32_t handle, std::string_view bytes) {
  std::lock_guard lock(m_mutex);
  if (File* file = find(handle)) file->write(bytes);
}

std::string ScriptFiles::read(std::int32_t handle, std::size_t count) {
  std::lock_guard lock(m_mutex);
  File* file = find(handle);
  return file ? file->read(count) : std::string();
}

std::string ScriptFiles::readLine(std::int32_t handle) {
  std::lock_guard lock(m_mutex);
  File* file = find(handle);
  return file ? file->readLine() : std::string();
}

std::size_t ScriptFiles::openCount() {
  std::lock_guard lock(m_mutex);
  return m_files.size();
}

} // namespace korvane::script
