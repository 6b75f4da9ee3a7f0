// The emission channel: negation deferral, capture and flushing.
#include <gtest/gtest.h>

#include "compiler_fixture.h"

namespace orvitex::test {
namespace {

using Lines = std::vector<std::string>;

// One sequence of emitted lines and what the sink should hold afterwards.
struct EmissionCase {
    const char* name;
    Lines emitted;   // "" is a flush
    // The lines that reached the sink, in order.
    Lines assembled;
    // Whether a negation is still deferred once every line has been emitted.
    bool pendingAfter;
};

// A "!neg" is held back, and a second one cancels it. The held one goes out when any other line
// arrives or on a flush. Each case rebuilds the compiler over a cleared sink, so nothing deferred
// carries over.
TEST_F(CompilerTest, NegationIsDeferredUntilTheNextLine) {
    const EmissionCase cases[] = {
        {"two negations cancel", {"!pushvar a_v", "!neg", "!neg", "!popeax"}, {"!pushvar a_v", "!popeax"}, false},
        {"three leave one", {"!pushvar a_v", "!neg", "!neg", "!neg", "!popeax"},
         {"!pushvar a_v", "!neg", "!popeax"}, false},
        {"negation then a line", {"!pushvar a_v", "!neg", "!inc 1"}, {"!pushvar a_v", "!neg", "!inc 1"}, false},
        {"flush emits it", {"!pushvar a_v", "!neg", ""}, {"!pushvar a_v", "!neg"}, false},
        {"flush without one is nothing", {"", "!pushint 1", ""}, {"!pushint 1"}, false},
        {"left pending", {"!pushint 1", "!neg"}, {"!pushint 1"}, true},
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        sink.lines.clear();
        compiler = std::make_unique<StatementCompiler>(sink);
        // Every emit succeeds in these cases, including the empty flush lines.
        for (const std::string& line : c.emitted) ASSERT_EQ(compiler->emitListingLine(utf8ToUtf16(line)), 0);
        EXPECT_EQ(sink.lines, c.assembled);
        EXPECT_EQ(compiler->negationPending(), c.pendingAfter);
    }
}

// Lines emitted during a capture go to the compiler's buffer instead of the sink. emitCaptured
// later passes on a range of them.
TEST_F(CompilerTest, CaptureHoldsLinesUntilPassedOn) {
    ASSERT_EQ(compiler->emitListingLine(u"!pushint 1"), 0);
    ASSERT_EQ(compiler->emitListingLine(u"!neg"), 0);
    compiler->beginCapture();
    // The negation pending before the capture lands in the buffer, ahead of the first captured line.
    ASSERT_EQ(compiler->emitListingLine(u"!pushvar a_v"), 0);
    ASSERT_EQ(compiler->emitListingLine(u"!neg"), 0);
    // Ending the capture flushes the deferred "!neg" into the buffer, which is why the buffer ends
    // with it and nothing is pending.
    ASSERT_EQ(compiler->endCapture(), 0);
    // Only the line emitted before the capture reached the sink.
    EXPECT_EQ(sink.lines, (Lines{"!pushint 1"}));
    ASSERT_EQ(compiler->capturedLines().size(), 3u);
    EXPECT_EQ(listingText(compiler->capturedLines()[0]), u"!neg");
    EXPECT_EQ(listingText(compiler->capturedLines()[1]), u"!pushvar a_v");
    EXPECT_EQ(listingText(compiler->capturedLines()[2]), u"!neg");
    EXPECT_FALSE(compiler->negationPending());

    // The range is half-open: entries 1 and 2 are passed on, and the leading "!neg" is skipped.
    ASSERT_EQ(compiler->emitCaptured(1, 3), 0);
    EXPECT_EQ(sink.lines, (Lines{"!pushint 1", "!pushvar a_v"}));
    EXPECT_TRUE(compiler->negationPending());  // a captured "!neg" defers again when passed on
    // An empty line flushes the negation that was deferred when it was passed on.
    ASSERT_EQ(compiler->emitListingLine(u""), 0);
    EXPECT_EQ(sink.lines, (Lines{"!pushint 1", "!pushvar a_v", "!neg"}));

    // A new capture starts empty.
    compiler->beginCapture();
    ASSERT_EQ(compiler->endCapture(), 0);
    EXPECT_TRUE(compiler->capturedLines().empty());
}

TEST_F(CompilerTest, ALongCaptureKeepsEveryLineInOrder) {
    // More lines than the buffer has room for at first: it grows while the capture goes on.
    Lines expected;
    compiler->beginCapture();
    // One hundred lines, each with its own number, so that order and completeness can be checked.
    for (int i = 0; i < 100; ++i) {
        expected.push_back("!pushint " + std::to_string(i));
        ASSERT_EQ(compiler->emitListingLine(utf8ToUtf16(expected.back())), 0);
    }
    ASSERT_EQ(compiler->endCapture(), 0);
    ASSERT_EQ(compiler->capturedLines().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(utf16ToUtf8(listingText(compiler->capturedLines()[i])), expected[i]);
    // Passes on the whole buffer, from 0 up to its size.
    ASSERT_EQ(compiler->emitCaptured(0, expected.size()), 0);
    EXPECT_EQ(sink.lines, expected);
}

TEST_F(CompilerTest, CaptureRefusesTheLineBeyondItsBuffer) {
    compiler->beginCapture();
    // Fills the buffer to exactly kMaxCapturedLines, and every line is accepted.
    for (int i = 0; i < kMaxCapturedLines; ++i) ASSERT_EQ(compiler->emitListingLine(u"!dup"), 0);
    EXPECT_EQ(compiler->emitListingLine(u"!dup"), ErrTooManyTokens);
    // A pending negation that no longer fits is refused by the flush.
    ASSERT_EQ(compiler->emitListingLine(u"!neg"), 0);
    EXPECT_EQ(compiler->endCapture(), ErrTooManyTokens);
    // The refused lines did not enter the buffer, and nothing reached the sink.
    EXPECT_EQ(compiler->capturedLines().size(), static_cast<std::size_t>(kMaxCapturedLines));
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(CompilerTest, TheAssemblersRefusalIsTheResult) {
    sink.refuse = ErrUnknownVariable;
    // The second line the sink sees is the deferred "!neg". It arrives only when the next line
    // forces it out, so the refusal surfaces as that next emit's result.
    sink.refuseAt = 2;
    EXPECT_EQ(compiler->emitListingLine(u"!pushvar a_v"), 0);
    EXPECT_EQ(compiler->emitListingLine(u"!neg"), 0);
    EXPECT_EQ(compiler->emitListingLine(u"!pushvar b_v"), ErrUnknownVariable);  // refused at its "!neg"
}

// The listing line holds the text between quotes without escaping, so only the literal recorded
// beside it keeps the text exact.
TEST_F(CompilerTest, StringPushesCarryTheirTextBesideTheLine) {
    ASSERT_EQ(compiler->emitPushString(u"say \"hi\"; bye"), 0);
    EXPECT_EQ(sink.lines, (Lines{"!pushstr \"say \"hi\"; bye\""}));
    ASSERT_EQ(sink.literals.size(), 1u);
    EXPECT_EQ(sink.literals[0], std::optional<std::string>("say \"hi\"; bye"));
}

// Popping an empty block stack gives 0.
TEST_F(CompilerTest, BlocksGetIncreasingIds) {
    EXPECT_EQ(compiler->popBlock(), 0);
    compiler->pushBlock(BlockKind::If);
    compiler->pushBlock(BlockKind::For);
    // If took id 1 and For took id 2.
    EXPECT_EQ(compiler->innermostBlock()->id, 2);
    EXPECT_EQ(compiler->popBlock(), 1);
    // While gets id 3. The id 2 of the popped For is not handed out again.
    compiler->pushBlock(BlockKind::While);
    EXPECT_EQ(compiler->innermostBlock()->kind, BlockKind::While);
    EXPECT_EQ(compiler->innermostBlock()->id, 3);  // ids are never reused
}

}  // namespace
}  // namespace orvitex::test
