// Quick Connect and Server Manager rules.
#include "dialogs_logic/server_forms.h"

namespace korvane::dialogs_logic {
namespace {

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string lineBreakProblem(const char *field) {
  return std::string("The ") + field + " must not contain a line break!";
}

const char kPortProblem[] = "Please enter a port between 1 and 65535!";

} // namespace

std::optional<int> parsePort(std::string_view text) {
  // Empty text, signs, blanks and any other non-digit are rejected before any conversion.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Stops as soon as the value passes 65535, so long digit strings cannot overflow. Leading
    // zeros add nothing, so "00080" gives 80.
    if (value > kMaxPort) return std::nullopt;
  }
  // "0" and "000" are rejected here.
  if (value < kMinPort) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<std::string> quickConnectProblem(std::string_view host, std::string_view port,
                                               std::string_view password) {
  // The first failing check wins, in this order: empty host, line break in the host, port, line
  // break in the password. An empty password is allowed here.
  if (host.empty()) return "Please enter a host name!";
  if (hasLineBreak(host)) return lineBreakProblem("host name");
  if (!parsePort(port)) return kPortProblem;
  if (hasLineBreak(password)) return lineBreakProblem("password");
  return std::nullopt;
}

bool saveEnabled(const config::SavedServerFields &fields, const config::SavedServerFields &remembered,
                 const std::vector<config::SavedServer> &servers) {
  // The port is compared as text, so "080" against a remembered "80" counts as a change.
  if (fields.host != remembered.host || fields.port != remembered.port || fields.password != remembered.password) {
    return true;
  }
  for (const config::SavedServer &s : servers) {
    // The description is compared untrimmed while SavedServers stores it trimmed. So " A" differs
    // from a saved "A" and enables Save.
    if (s.description == fields.description) return false;
  }
  return true;
}

std::optional<std::string> serverFieldsProblem(const config::SavedServerFields &f) {
  // All empty fields are reported before any line break: an empty host is reported even if the
  // description holds a line break.
  if (f.description.empty()) return "Please enter a description!";
  if (f.host.empty()) return "Please enter a host name!";
  if (f.port.empty()) return "Please enter a port!";
  if (f.password.empty()) return "Please enter a password!";
  if (hasLineBreak(f.description)) return lineBreakProblem("description");
  if (hasLineBreak(f.host)) return lineBreakProblem("host name");
  // A line break in the port gets the port-range text, not the line-break text.
  if (hasLineBreak(f.port) || !parsePort(f.port)) return kPortProblem;
  if (hasLineBreak(f.password)) return lineBreakProblem("password");
  return std::nullopt;
}

} // namespace korvane::dialogs_logic
