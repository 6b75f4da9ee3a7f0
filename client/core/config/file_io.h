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

// Appends to the file, creating it with `mode` when missing. When the file does not end with a line
// break, CR LF goes first so the appended text starts on a line of its own. On a failed write the
// file is cut back to its old length.
[[nodiscard]] Status appendOnNewLine(const std::string &path, std::string_view bytes, mode_t mode);

// Writes a new file next to `path` with `mode`, flushes it to disk and renames it over `path`, so a
// crash leaves either the old or the new file whole. `beforeRename`, when set, runs between the
// write and the rename (tests use it to stop there).
[[nodiscard]] Status replaceFileAtomically(const std::string &path, std::string_view bytes, mode_t mode,
                                           const std::function<void()> &beforeRename = {});

} // namespace korvane::config
