// The project's own web addresses: menus, start-up lines and the hosting banners.
#pragma once

#include <string_view>

namespace korvane::web {

// The Help menu opens these; the menu commands append their fixed paths to the two bases:
// "license/", "release-notes/" and "faq/" to the user manual, "privacy-policy/" to the home page.
inline constexpr std::string_view kHomePage = "https://korvane.org/";
inline constexpr std::string_view kUserManual = "https://korvane.org/manual/";
inline constexpr std::string_view kVideoTutorials = "https://korvane.org/videos/";
inline constexpr std::string_view kDonation = "https://korvane.org/donate/";

// Named in the log view's start-up lines.
inline constexpr std::string_view kIssueTracker = "https://korvane.org/issues/";
inline constexpr std::string_view kProjectPage = "https://korvane.org/project/";

// Game-server offers behind the banners of the "PREMIUM Hosting" page.
inline constexpr std::string_view kHostingArmaReforger = "https://korvane.org/hosting/arma-reforger/";
inline constexpr std::string_view kHostingDayZStandalone = "https://korvane.org/hosting/dayz-standalone/";
inline constexpr std::string_view kHostingArma3 = "https://korvane.org/hosting/arma-3/";

namespace detail {
inline constexpr std::string_view kSite = "https://korvane.org/";
constexpr bool onSite(std::string_view address) { return address.starts_with(kSite) && address.ends_with('/'); }
} // namespace detail

static_assert(detail::onSite(kHomePage) && detail::onSite(kUserManual) && detail::onSite(kVideoTutorials) &&
                  detail::onSite(kDonation) && detail::onSite(kIssueTracker) && detail::onSite(kProjectPage) &&
                  detail::onSite(kHostingArmaReforger) && detail::onSite(kHostingDayZStandalone) &&
                  detail::onSite(kHostingArma3),
              "every address lies under the project's site and ends in '/', so paths can be appended");

} // namespace korvane::web
