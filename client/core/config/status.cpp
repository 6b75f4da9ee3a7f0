// Texts of the configuration status codes.
#include "config/status.h"

namespace korvane::config {

// Each status maps to a fixed string literal, so the returned pointer stays valid for the whole
// program.
const char *statusText(Status status) {
  switch (status) {
  case Status::Ok: return "OK";
  case Status::NotFound: return "The file does not exist.";
  case Status::ReadError: return "The file cannot be read.";
  case Status::WriteError: return "The file cannot be written.";
  case Status::AlreadyLoaded: return "A configuration file is loaded already.";
  case Status::QuoteInValue: return "A value must not contain a double quote or a line break.";
  case Status::LineBreakInValue: return "A value must not contain a line break.";
  }
  // Reached only for a value outside the listed enumerators, such as an integer cast to Status.
  return "Unknown error.";
}

} // namespace korvane::config
