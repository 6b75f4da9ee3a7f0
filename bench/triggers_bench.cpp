// One chat line against 100 chat triggers, the last one matching, with its call URL built (the
// request itself excluded; target: under 50 microseconds), and a catastrophic pattern that must
// end at the match limit (target: under 10 milliseconds).
#include "spy/triggers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace korvane;

constexpr int kTriggers = 100;
const std::string kLine = "(Global) Peter Miller: has anyone seen the convoy near the northern airfield tonight?";

std::vector<config::TriggerSetting> hundredTriggers() {
  std::vector<config::TriggerSetting> settings;
  for (int i = 0; i < kTriggers - 1; ++i) {
    const std::string word = "keyword" + std::to_string(i);
    // A mix of the usual kinds: anchored channel rules, case-blind words, alternations.
    const std::string pattern = i % 3 == 0   ? "^\\(Side\\) .*" + word
                                : i % 3 == 1 ? "(?i)\\b" + word + "\\b"
                                             : "(cheat|hack|" + word + ")er";
    settings.push_back({config::kTriggerTypeChat, pattern, "http://example.invalid/t?c=<Base64Content>", "", ""});
  }
  settings.push_back({config::kTriggerTypeChat, "^\\(Global\\) .*\\bconvoy\\b",
                      "http://example.invalid/hit?c=<Base64Content>&h=<Host>&p=<Port>", "", ""});
  return settings;
}

void chatLineAgainstHundredTriggers(benchmark::State& state) {
  spy::Triggers triggers(hundredTriggers(), nullptr, {});
  const config::TriggerSetting last = hundredTriggers().back();
  const auto match = triggers.findMatch(session::LineKind::Chat, kLine);
  if (!match || *match != kTriggers - 1) {
    state.SkipWithError("the last trigger does not match");
    return;
  }
  for (auto _ : state) {
    const auto hit = triggers.findMatch(session::LineKind::Chat, kLine);
    std::string url = spy::buildTriggerUrl(last.call, kLine, "192.168.1.20", 2302);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(chatLineAgainstHundredTriggers)->Unit(benchmark::kMicrosecond);

void catastrophicPatternAtTheLimit(benchmark::State& state) {
  spy::Triggers triggers({{config::kTriggerTypeChat, "^(a|aa)+$", "", "", ""}}, nullptr, {});
  const std::string line = std::string(40, 'a') + "!";
  if (triggers.findMatch(session::LineKind::Chat, line) || triggers.limitHits() != 1) {
    state.SkipWithError("the match did not end at the limit");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(triggers.findMatch(session::LineKind::Chat, line));
}
BENCHMARK(catastrophicPatternAtTheLimit)->Unit(benchmark::kMillisecond);

} // namespace
