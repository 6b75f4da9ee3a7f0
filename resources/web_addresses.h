// The project's own web addresses: menus, start-up lines, the update bar and the hosting banners.
#pragma once

#include <string_view>

namespace korvane::web {

inline constexpr std::string_view kHomePage = "https://korvane.org/";
inline constexpr std::string_view kUserManual = "https://korvane.org/manual/";
inline constexpr std::string_view kReleaseNotes = "https://korvane.org/releases/";
inline constexpr std::string_view kFaq = "https://korvane.org/faq/";
inline constexpr std::string_view kVideoTutorials = "https://korvane.org/videos/";
inline constexpr std::string_view kLicenceAgreement = "https://korvane.org/licence/";
inline constexpr std::string_view kPrivacyPolicy = "https://korvane.org/privacy/";
inline constexpr std::string_view kDonation = "https://korvane.org/donate/";
inline constexpr std::string_view kIssueTracker = "https://korvane.org/issues/";
inline constexpr std::string_view kProjectPage = "https://korvane.org/project/";

// Game-server offers behind the banners of the "PREMIUM Hosting" page.
inline constexpr std::string_view kHostingArmaReforger = "https://korvane.org/hosting/arma-reforger/";
inline constexpr std::string_view kHostingDayZStandalone = "https://korvane.org/hosting/dayz-standalone/";
inline constexpr std::string_view kHostingArma3 = "https://korvane.org/hosting/arma-3/";

} // namespace korvane::web
