// Result codes of the configuration readers and writers.
#pragma once

namespace korvane::config {

enum class Status {
  Ok = 0,
  NotFound,       // the file or folder does not exist
  ReadError,      // it exists but cannot be read
  WriteError,     // it cannot be created, written or renamed into place
  AlreadyLoaded,  // a class-configuration file is loaded already
  QuoteInValue,   // a value holds a character the class-configuration format cannot carry
  LineBreakInValue, // a value of a line-based file (INI, "favs.dat") holds CR or LF
};

// A short English text for the status, for logs and message boxes.
const char *statusText(Status status);

} // namespace korvane::config
