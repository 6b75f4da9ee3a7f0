// Triggers: call URLs, the matching table against the loopback HTTP server, redirects, the
// worker queue, scripts, and the trigger editor's checks.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "http_test_server.h"
#include "net/http_client.h"
#include "spy/triggers.h"
#include "spy_test_support.h"

namespace korvane::spy {
namespace {

using namespace std::chrono_literals;
using korvane::testing::HttpAnswer;
using korvane::testing::HttpTestServer;
using session::LineKind;
using testing::kChat;
using testing::kLog;
using testing::trigger;

// Real-time bound for calls that should end far sooner.
constexpr auto kPatience = 10s;

class TriggerTest : public ::testing::Test {
 protected:
  // Runs once before the suite: the proxy variables and KORVANE_CA_FILE are cleared so none of
  // them, as set in the shell running the tests, reaches the loopback calls; the HTTP layer is
  // started only after that.
  static void SetUpTestSuite() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "KORVANE_CA_FILE"}) {
      ::unsetenv(name);
    }
    ASSERT_TRUE(net::initHttp());
  }
};

TEST(BuildTriggerUrl, Table) {
  struct Case {
    const char* callTemplate;
    const char* line;
    const char* url;
  };
  // Placeholder names match in any case and every occurrence is replaced; a "+" in the Base64 goes
  // as %2B, a literal "%" is encoded again (%20 becomes %2520), each byte of UTF-8 text is
  // percent-encoded, the reserved characters of the eighth case pass unchanged, and an empty
  // template gives an empty URL.
  const Case cases[] = {
      {"http://h/x?p=<Port>", "a", "http://h/x?p=2302"},
      {"http://<Host>:<Port>/?c=<Base64Content>", "a", "http://10.0.0.7:2302/?c=YQA="},
      {"http://<HOST>/<port>/<base64content>", "a", "http://10.0.0.7/2302/YQA="},
      {"http://h/?c=<Base64Content>", "\xC3\xA9", "http://h/?c=6QA="},        // é as UTF-16LE
      {"http://h/?c=<Base64Content>", "\xC3\xBB", "http://h/?c=%2BwA="},      // the "+" of "+wA="
      {"http://h/?c=<Base64Content>&d=<Base64Content>", "b", "http://h/?c=YgA=&d=YgA="},
      {"http://h/a b%20[x]{y}|\"<>^`\\", "", "http://h/a%20b%2520%5Bx%5D%7By%7D%7C%22%3C%3E%5E%60%5C"},
      {"http://h/!#$&'()*,-./:;=?_~@", "", "http://h/!#$&'()*,-./:;=?_~@"},
      {"http://h/caf\xC3\xA9", "", "http://h/caf%C3%A9"},
      {"", "a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callTemplate);
    EXPECT_EQ(buildTriggerUrl(c.callTemplate, c.line, "10.0.0.7", 2302), c.url);
  }
}

TEST(TriggerEditorChecks, PatternsAndUrls) {
  EXPECT_TRUE(checkTriggerPattern("^\\(Side\\) .*hello").valid);
  EXPECT_TRUE(checkTriggerPattern("").valid);
  EXPECT_TRUE(checkTriggerPattern("caf\xC3\xA9").valid);

  // The offset 4 is the length of "ab(c", the end of the pattern.
  const PatternCheck unclosed = checkTriggerPattern("ab(c");
  EXPECT_FALSE(unclosed.valid);
  EXPECT_EQ(unclosed.offset, 4u);
  EXPECT_NE(unclosed.message.find("parenthesis"), std::string::npos) << unclosed.message;
  const PatternCheck badUtf8 = checkTriggerPattern("ab\xFF");
  EXPECT_FALSE(badUtf8.valid);
  EXPECT_FALSE(badUtf8.message.empty());
  // PCRE2 places this error one past the end; the offset stays within the pattern.
  const PatternCheck unfinishedVerb = checkTriggerPattern("(*LIMIT_MATCH=1");
  EXPECT_FALSE(unfinishedVerb.valid);
  // 15 is the pattern's own length, the last position it allows.
  EXPECT_EQ(unfinishedVerb.offset, 15u);

  // Only http and https followed by "//" pass, the scheme in any case; an empty call is allowed,
  // while a leading space, a bare placeholder or a single slash after the colon is refused.
  const std::pair<const char*, bool> urls[] = {
      {"", true},           {"http://h/", true},       {"HTTPS://h/<Base64Content>", true},
      {"file:///etc", false}, {"ftp://h/", false},     {"<Host>/x", false},
      {"http:/h", false},   {" http://h/", false},     {"javascript:alert(1)", false},
  };
  for (const auto& [url, allowed] : urls) {
    SCOPED_TRACE(url);
    EXPECT_EQ(triggerUrlAllowed(url), allowed);
  }
}

// The URL each line calls, as the loopback server receives it.
TEST_F(TriggerTest, MatchingTable) {
  HttpTestServer server;
  ASSERT_TRUE(server.start());
  server.setAnswer("/", HttpAnswer{});
  const std::string at = "http://<Host>:<Port>";
  // Forty a's then "!": "^(a|aa)+$" cannot match, and trying the splits of the a's grows
  // exponentially until the match limit stops it.
  const std::string catastrophic = std::string(40, 'a') + "!";

  struct Line {
    LineKind kind;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<config::TriggerSetting> triggers;
    std::vector<Line> lines;
    std::vector<std::string> calls;
  };
  // Only the first matching trigger is used: with an empty call it still wins, so /never is not
  // called, while a pattern that fails to compile or runs out at the match limit is passed over
  // for the next one.
  const Case cases[] = {
      {"lines go only to triggers of their kind",
       {trigger(kLog, "hello", at + "/log"), trigger(kChat, "hello", at + "/chat")},
       {{LineKind::Chat, "(Side) hello"}, {LineKind::Log, "hello there"}},
       {"HEAD /chat", "HEAD /log"}},
      {"first of two matches wins",
       {trigger(kChat, "hel", at + "/first"), trigger(kChat, "hello", at + "/second")},
       {{LineKind::Chat, "hello"}},
       {"HEAD /first"}},
      {"invalid pattern skipped, the next one fires",
       {trigger(kChat, "(hello", at + "/bad"), trigger(kChat, "hello", at + "/next")},
       {{LineKind::Chat, "hello"}},
       {"HEAD /next"}},
      {"empty pattern matches every line of its kind",
       {trigger(kChat, "", at + "/any")},
       {{LineKind::Chat, "x"}, {LineKind::Chat, ""}, {LineKind::Log, "x"}},
       {"HEAD /any", "HEAD /any"}},
      {"empty call template calls nothing",
       {trigger(kChat, "hello", ""), trigger(kChat, "hello", at + "/never")},
       {{LineKind::Chat, "hello"}},
       {}},
      {"no match calls nothing", {trigger(kChat, "^bye", at + "/bye")}, {{LineKind::Chat, "hello bye"}}, {}},
      {"placeholders in any case",
       {trigger(kChat, ".", "http://<HOST>:<port>/p?c=<base64CONTENT>")},
       {{LineKind::Chat, "\xC3\xA9"}},
       {"HEAD /p?c=6QA="}},
      {"a + of the Base64 goes as %2B",
       {trigger(kChat, ".", at + "/p?c=<Base64Content>")},
       {{LineKind::Chat, "\xC3\xBB"}},
       {"HEAD /p?c=%2BwA="}},
      {"the same trigger twice substitutes each line",
       {trigger(kChat, "^[ab]$", at + "/p?c=<Base64Content>")},
       {{LineKind::Chat, "a"}, {LineKind::Chat, "b"}},
       {"HEAD /p?c=YQA=", "HEAD /p?c=YgA="}},
      {"invalid UTF-8 in the line reads as U+FFFD",
       {trigger(kChat, "bad \\x{FFFD}$", at + "/p?c=<Base64Content>")},
       {{LineKind::Chat, "bad \xFF"}},
       {"HEAD /p?c=YgBhAGQAIAD9/w=="}},
      {"a catastrophic pattern ends by the match limit",
       {trigger(kChat, "^(a|aa)+$", at + "/slow"), trigger(kChat, "a!", at + "/after")},
       {{LineKind::Chat, catastrophic}},
       {"HEAD /after"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one server, so only the targets recorded after this point belong to the
    // case.
    const std::size_t before = server.requests().size();
    Triggers triggers(c.triggers, nullptr, {});
    for (const Line& line : c.lines) triggers.matchTriggers(line.kind, line.text, "127.0.0.1", server.port());
    // Calls run apart from matchTriggers, so the case waits for them to end before reading the
    // server's record; false means they did not end within kPatience.
    ASSERT_TRUE(triggers.waitForCalls(kPatience));
    const std::vector<std::string> all = server.targets();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.calls);
  }
}

TEST(TriggerLimits, BacktrackingEndsAtTheMatchLimit) {
  Triggers triggers({trigger(kChat, "^(a|aa)+$"), trigger(kChat, "^(\\w+\\s?)*$")}, nullptr, {});
  EXPECT_FALSE(triggers.findMatch(LineKind::Chat, std::string(40, 'a') + "!"));
  EXPECT_FALSE(triggers.findMatch(LineKind::Chat, "an ordinary chat line that ends with a stop!"));
  // Three hits: both patterns on the forty a's, and only the second on the ordinary line, where
  // the first fails at once on its "n".
  EXPECT_EQ(triggers.limitHits(), 3u);
  // A hit does not disable a trigger: the first one still matches a plain "aaaa", and findMatch
  // gives its index 0.
  EXPECT_EQ(triggers.findMatch(LineKind::Chat, "aaaa"), std::optional<std::size_t>(0));

  // A line that does match, but only after some 300,000 steps of backtracking (under PCRE2's own
  // default limit of 10 million): the trigger's limit gives up first.
  Triggers slow({trigger(kChat, "^(?:(a|aa)+$|a+!)")}, nullptr, {});
  // With 12 a's the failing first branch ends in time and the second branch matches; with 28 the
  // first branch runs past the trigger's limit, so the search gives up although the line would
  // match, and one hit is counted.
  EXPECT_EQ(slow.findMatch(LineKind::Chat, std::string(12, 'a') + "!"), std::optional<std::size_t>(0));
  EXPECT_EQ(slow.findMatch(LineKind::Chat, std::string(28, 'a') + "!"), std::nullopt);
  EXPECT_EQ(slow.limitHits(), 1u);
}

// Redirects stay within http and https; a call written as https never goes down to http (the line
// travels in the query), one written as http may pass through https and back.
TEST_F(TriggerTest, RedirectsFollowedWithinHttpAndHttpsButNeverDownFromHttps) {
  HttpTestServer plain;
  HttpTestServer secure(true);
  ASSERT_TRUE(plain.start());
  ASSERT_TRUE(secure.start());
  plain.setRedirect("/to-http", "/target");
  plain.setAnswer("/target", HttpAnswer{});
  plain.setRedirect("/to-file", "file:///etc/hostname");
  plain.setRedirect("/loop", "/loop");
  plain.setRedirect("/up", secure.baseUrl() + "/down");
  secure.setRedirect("/down", plain.baseUrl() + "/target");
  secure.setRedirect("/moved", "/target");
  secure.setAnswer("/target", HttpAnswer{});
  // The same https address with its scheme in capitals; reaching the secure server, and no
  // further, shows it is handled as https.
  const std::string shoutedSecure = "HTTPS" + secure.baseUrl().substr(5);

  struct Case {
    std::string call;
    std::vector<std::string> plainSees;
    std::vector<std::string> secureSees;
  };
  // Each case lists, in order, the targets each server records: a redirect to file: is not
  // followed, a loop stops at the redirect limit, http may go up to https and back, an https start
  // never reaches the plain server, and a file: call is sent nowhere.
  const Case cases[] = {
      {plain.baseUrl() + "/to-http", {"HEAD /to-http", "HEAD /target"}, {}},
      {plain.baseUrl() + "/to-file", {"HEAD /to-file"}, {}},
      {plain.baseUrl() + "/loop", std::vector<std::string>(6, "HEAD /loop"), {}}, // the first and 5 redirects
      {plain.baseUrl() + "/up", {"HEAD /up", "HEAD /target"}, {"HEAD /down"}},
      {secure.baseUrl() + "/moved", {}, {"HEAD /moved", "HEAD /target"}},
      {secure.baseUrl() + "/down", {}, {"HEAD /down"}},
      {shoutedSecure + "/down", {}, {"HEAD /down"}},
      {"file:///etc/hostname", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::size_t plainBefore = plain.requests().size();
    const std::size_t secureBefore = secure.requests().size();
    TriggerCallOptions options;
    // The secure server's certificate file is given as the trusted CA, so its https answers are
    // accepted.
    options.caFile = secure.caFile();
    Triggers triggers({trigger(kLog, "", c.call)}, nullptr, options);
    // An empty Log pattern fires on any Log line; the host and port matter not, as these calls
    // hold no placeholders.
    triggers.matchTriggers(LineKind::Log, "line", "127.0.0.1", 2302);
    ASSERT_TRUE(triggers.waitForCalls(kPatience));
    const std::vector<std::string> plainSeen = plain.targets();
    const std::vector<std::string> secureSeen = secure.targets();
    EXPECT_EQ(std::vector<std::string>(plainSeen.begin() + static_cast<std::ptrdiff_t>(plainBefore), plainSeen.end()),
              c.plainSees);
    EXPECT_EQ(std::vector<std::string>(secureSeen.begin() + static_cast<std::ptrdiff_t>(secureBefore), secureSeen.end()),
              c.secureSees);
  }
}

// The silent server never answers, so the call ends only at the 300 ms time-out, while
// matchTriggers must not wait for it.
TEST_F(TriggerTest, SilentServerDoesNotHoldTheHookAndTheCallEndsAtTheTimeOut) {
  HttpTestServer server;
  ASSERT_TRUE(server.start());
  HttpAnswer silent;
  silent.silent = true;
  server.setAnswer("/silent", silent);
  TriggerCallOptions options;
  options.timeout = 300ms;
  Triggers triggers({trigger(kChat, "", server.baseUrl() + "/silent")}, nullptr, options);

  triggers.matchTriggers(LineKind::Chat, "hello", "127.0.0.1", 2302);
  // The hook has returned while the server still holds the request.
  ASSERT_TRUE(server.waitForRequests(1, kPatience));
  // Right after the request arrives the call is still pending, so a zero wait reports false.
  EXPECT_FALSE(triggers.waitForCalls(0ms));
  EXPECT_TRUE(triggers.waitForCalls(kPatience));
  // The time-out ends the call without a second request.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TriggerTest, QueueBeyondItsCapacityDropsCalls) {
  HttpTestServer server;
  ASSERT_TRUE(server.start());
  HttpAnswer slow;
  slow.delay = 200ms;
  server.setAnswer("/", slow);
  TriggerCallOptions options;
  // Room for two waiting calls besides the one in flight.
  options.queueCapacity = 2;
  Triggers triggers({trigger(kChat, "", server.baseUrl() + "/?c=<Base64Content>")}, nullptr, options);

  triggers.matchTriggers(LineKind::Chat, "a", "127.0.0.1", 2302);
  ASSERT_TRUE(server.waitForRequests(1, kPatience)); // "a" is in flight
  // While "a" waits 200 ms at the server, the first "b" and "a" fill the queue and the last "b"
  // and "a" are dropped.
  for (const char* line : {"b", "a", "b", "a"}) triggers.matchTriggers(LineKind::Chat, line, "127.0.0.1", 2302);
  ASSERT_TRUE(triggers.waitForCalls(kPatience));
  // In order: the call in flight, then the two that fitted the queue.
  EXPECT_EQ(server.targets(), (std::vector<std::string>{"HEAD /?c=YQA=", "HEAD /?c=YgA=", "HEAD /?c=YQA="}));
}

TEST(TriggerScripts, OnlyTheFiringTriggersScriptRunsWithTheLine) {
  std::vector<std::pair<std::string, std::string>> runs;
  const ScriptRunner runner = [&](const std::string& script, const std::string& line) { runs.emplace_back(script, line); };
  // Trigger 1 matches the same Chat lines as trigger 0 but never fires, since only the first match
  // does; trigger 2 fires with an empty script, so nothing runs for it.
  Triggers triggers({trigger(kChat, "hello", "", "", "first.bs"), trigger(kChat, "hello", "", "", "second.bs"),
                     trigger(kLog, "connected", "", "", ""), trigger(kLog, "bad \\x{FFFD}", "", "", "repl.bs")},
                    runner, {});

  // The result is the index of the trigger that fired.
  EXPECT_EQ(triggers.matchTriggers(LineKind::Chat, "(Side) hello", "h", 1), std::optional<std::size_t>(0));
  EXPECT_EQ(triggers.matchTriggers(LineKind::Log, "Player connected", "h", 1), std::optional<std::size_t>(2));
  // A Log line never reaches the Chat triggers, and no Log pattern matches "hello".
  EXPECT_EQ(triggers.matchTriggers(LineKind::Log, "hello", "h", 1), std::nullopt);
  // The stray byte 0xFE reads as U+FFFD, so the pattern matches and repl.bs receives the line with
  // EF BF BD in its place.
  EXPECT_EQ(triggers.matchTriggers(LineKind::Log, "bad \xFE", "h", 1), std::optional<std::size_t>(3));
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, std::string>>{{"first.bs", "(Side) hello"},
                                                                    {"repl.bs", "bad \xEF\xBF\xBD"}}));
}

} // namespace
} // namespace korvane::spy
