// Writing a whole buffer to a descriptor.
#pragma once

#include <cstddef>

namespace korvane::platform {

// Writes all `size` bytes, retrying after signals and short writes; false on any other failure
// (errno tells). Async-signal-safe: only write() is called.
bool writeAll(int fd, const char *data, std::size_t size);

} // namespace korvane::platform
