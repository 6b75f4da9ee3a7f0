// The client's folder under the application-data folder, which holds "favs.dat" and "db.db".
#pragma once

#include "config/status.h"

#include <string>

namespace korvane::config {

inline constexpr char kDataFolderName[] = "Korvane";
inline constexpr char kFavsFileName[] = "favs.dat";
inline constexpr char kDatabaseFileName[] = "db.db";

struct DataFolder {
  Status status = Status::Ok;
  std::string path;     // with a trailing '/'
  bool created = false; // it did not exist before: there are no saved servers to read
};

// `appData` + "Korvane/", created with mode 0700 when missing (with any missing parent, also
// 0700), since it holds the servers' passwords. WriteError when it cannot be created or is no folder.
DataFolder ensureDataFolder(const std::string &appData);
// The same under the platform's application-data folder.
DataFolder ensureDataFolder();

} // namespace korvane::config
