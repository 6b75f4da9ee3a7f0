// Creating the data folder with owner-only access.
#include "config/data_folder.h"

#include "platform/paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace korvane::config {
namespace {

constexpr mode_t kDataFolderMode = 0700;

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isFolder(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p: each missing component is created with `mode`.
bool makeFolders(const std::string &path, mode_t mode) {
  // The search starts at index 1, so the root slash of an absolute path is not a split point;
  // "/a/b" creates "/a", then "/a/b".
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    bool last = slash == std::string::npos;
    if (part.empty()) {
      if (last) break;
      continue;
    }
    if (::mkdir(part.c_str(), mode) == 0) {
      ::chmod(part.c_str(), mode); // exactly `mode`, whatever the umask took away
    } else if (errno != EEXIST) {
      return false;
    }
    if (last) break;
  }
  // An existing file of the same name gives EEXIST above, so this final check catches it.
  return isFolder(path);
}

} // namespace

DataFolder ensureDataFolder(const std::string &appData) {
  DataFolder folder;
  folder.path = appData;
  if (!folder.path.empty() && folder.path.back() != '/') folder.path += '/';
  folder.path += kDataFolderName;
  if (!isFolder(folder.path)) {
    // This is set before creating, so it stays true even when creation fails.
    folder.created = true;
    if (!makeFolders(folder.path, kDataFolderMode)) folder.status = Status::WriteError;
  }
  // The slash is added only after the checks, which need the path without it.
  folder.path += '/';
  return folder;
}

DataFolder ensureDataFolder() { return ensureDataFolder(platform::appDataFolder()); }

} // namespace korvane::config
