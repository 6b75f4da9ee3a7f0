// Program and application-data folders on Linux.
#include "platform/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace korvane::platform {
namespace {

// Adds a '/' unless one ends the text already; an empty text becomes "/".
std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string envOrEmpty(const char *name) {
  const char *v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

} // namespace

std::string programFolder() {
  std::vector<char> buf(4096);
  // readlink does not add a terminator, so only the returned length is used; one byte of the
  // buffer is left unused.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string exe(buf.data(), static_cast<size_t>(n));
  auto slash = exe.rfind('/');
  // The result keeps the last '/', for example "/opt/k/bin/korvane" gives "/opt/k/bin/".
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string appDataFolder() {
  if (auto v = envOrEmpty("APPDATA"); !v.empty()) return withSlash(v);
  if (auto v = envOrEmpty("XDG_CONFIG_HOME"); !v.empty()) return withSlash(v);
  std::string home = envOrEmpty("HOME");
  if (home.empty()) {
    // When HOME is unset or empty, the password database gives the home folder; when that fails
    // too, withSlash("") makes the result "/.config/".
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return withSlash(withSlash(home) + ".config");
}

} // namespace korvane::platform
