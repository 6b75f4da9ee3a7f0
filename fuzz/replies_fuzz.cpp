// The four reply parsers on one reply text each ("players", "bans", "missions", "admins"), and the
// helpers they share.
#include "fuzz_support.h"
#include "lists/reply_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane::lists;
  const std::string_view reply(reinterpret_cast<const char *>(data), size);
  (void)parsePlayerLines(reply);
  // A date near the end of a month and a year, so minutes left roll over both.
  (void)parseBanLines(reply, korvane::session::LocalDateTime{2024, 12, 31, 23, 59, 30});
  for (const std::string &mission : parseMissionLines(reply)) (void)missionNameFromFile(mission);
  (void)parseAdminLines(reply);
  (void)addMinutes(korvane::session::LocalDateTime{2024, 2, 29, 12, 0, 0}, readNumber(reply));
  return 0;
}
