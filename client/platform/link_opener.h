// Opens a web link in the user's browser through xdg-open, without a shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// Longest link handed on, in code points (the text of a log line comes from the server).
inline constexpr std::size_t kMaxLinkCodePoints = 255;

// True when `url` may be opened: an "http://" or "https://" link (scheme in any case), valid
// UTF-8 of at most kMaxLinkCodePoints code points, without control characters.
bool isOpenableLink(std::string_view url);

// Starts `xdg-open <url>` (the url one argv element) for an openable link and returns whether the
// program was started; refused links start nothing. Does not wait for the browser; the child is
// reaped in the background. Any thread.
bool openLink(std::string_view url);

// Starts a program from argv (argv[0] looked up in PATH); true when it was started.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

// Replaces how openLink starts programs (tests record the argv); an empty Spawner restores
// posix_spawnp. Any thread.
void setLinkSpawner(Spawner spawner);

} // namespace korvane::platform
