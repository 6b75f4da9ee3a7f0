// STAND-IN until branch ui-widgets lands: the project's web addresses.
#pragma once

namespace korvane::web {

inline constexpr char kIssueTracker[] = "https://github.com/korvane/korvane/issues";
inline constexpr char kProjectPage[] = "https://github.com/korvane/korvane";

} // namespace korvane::web
