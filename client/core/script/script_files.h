// The files scripts open: buffered, exclusive, identified by handles that stay valid across runs
// until closed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace korvane::script {

// Handles are ids, never an address: 1, 2, 3, ... never reused, never 0 (a failed open) or -1
// (every file). A handle that is not open acts as 0.
inline constexpr std::int32_t kNoFile = 0;
inline constexpr std::int32_t kAllFiles = -1;

enum class FileOpenMode {
  ReadWrite,  // "OpenFile": created when missing, content kept, position 0
  ReadOnly,   // "ReadFile": an existing file
  Create,     // "CreateFile": created or emptied; failing that, an existing file emptied write-only
};

// Thread-safe: one mutex around the table and every operation.
class ScriptFiles {
 public:
  ScriptFiles();
  ~ScriptFiles();  // writes and closes what is still open
  ScriptFiles(const ScriptFiles&) = delete;
  ScriptFiles& operator=(const ScriptFiles&) = delete;

  // A handle, or kNoFile when the open fails, the path is no regular file, or the file is in use
  // (open here already, or locked by another process).
  std::int32_t open(const std::string& path, FileOpenMode mode);
  // Writes pending data and closes; kAllFiles closes every open file.
  void close(std::int32_t handle);
  void closeAll();

  // The length in bytes, pending writes included; -1 for a handle that is not open.
  std::int64_t length(std::int32_t handle);
  // Negative positions count as 0.
  void seek(std::int32_t handle, std::int64_t position);
  bool endOfFile(std::int32_t handle);
  void write(std::int32_t handle, std::string_view bytes);
  // Up to `count` bytes from the position; fewer at the end of the file.
  std::string read(std::int32_t handle, std::size_t count);
  // The bytes up to the next LF, CR or CR LF (consumed, not returned) or the end of the file.
  std::string readLine(std::int32_t handle);

  std::size_t openCount();

 private:
  class File;
  File* find(std::int32_t handle);

  std::mutex m_mutex;
  std::int32_t m_lastHandle = 0;
  std::map<std::int32_t, std::unique_ptr<File>> m_files;
  // Device and inode of every open file, for exclusive use inside the process.
  std::set<std::pair<std::uint64_t, std::uint64_t>> m_inUse;
};

} // namespace korvane::script
