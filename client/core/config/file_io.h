// Whole-file reads and writes of the configuration files, with POSIX modes.
#pragma once

#include "config/status.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace korvane::config {

// Reads the whole file into `bytes`. NotFound when it does not exist, ReadError otherwise.
[[nodiscard]] Status readWholeFile(const std::string &path, std::string &bytes);

// Replaces the file's content in place, creating it with `mode` (before the umask) when missing.
[[nodiscard]] Status writeWholeFile(const std::string &path, std::string_view bytes, mode_t mode);

// A new content for a file, written to a temporary file beside it and flushed to disk by prepare(),
// then renamed over the file by commit(), so a failure or crash leaves the old file whole. An
// uncommitted temporary file is removed when the object goes. prepare() refuses (WriteError) to
// replace a file without write permission bits, which marks it read-only for this program.
class FileReplacement {
public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement &) = delete;
  FileReplacement &operator=(const FileReplacement &) = delete;

  // `mode` is the new file's mode; with keepMode an existing file's mode (and, where allowed, its
  // owner) is kept instead.
  [[nodiscard]] Status prepare(const std::string &path, std::string_view bytes, mode_t mode, bool keepMode);
  [[nodiscard]] Status commit();

private:
  std::string m_path;
  std::string m_tmpPath;
};

// prepare() and commit() of one FileReplacement that keeps an existing file's mode.
[[nodiscard]] Status rewriteFileKeepingMode(const std::string &path, std::string_view bytes, mode_t newFileMode);

// Writes a new file next to `path` with `mode`, flushes it to disk and renames it over `path`, so a
// crash leaves either the old or the new file whole. `beforeRename`, when set, runs between the
// write and the rename (tests use it to stop there).
[[nodiscard]] Status replaceFileAtomically(const std::string &path, std::string_view bytes, mode_t mode,
                                           const std::function<void()> &beforeRename = {});

// Removes the temporary files of replacements of `path` that an earlier run left behind when it
// stopped between write and rename: plain files named as FileReplacement names them, nothing else.
void removeLeftoverTemporaries(const std::string &path);

// Tests: from now on the k-th write of file data (1 = the next) fails as on a full disk; 0 = none.
void failNthWriteForTests(int k);
// Tests: from now on the k-th flush of a replacement's data to disk (1 = the next) fails; 0 = none.
void failNthFsyncForTests(int k);

} // namespace korvane::config
