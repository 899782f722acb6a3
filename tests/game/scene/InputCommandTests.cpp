// The integer ring buffer, the input history's facing-relative words and
// phases, the pattern parser and the command matcher.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/scene/InputCommand.h"
#include "game/scene/IntRingBuffer.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/game/shared/GameTestWorld.h"

using namespace zz::game;

namespace
{
// The call raises a managed exception of that class naming that argument
// (none: no argument checked).
template <class F> bool RaisesNaming(F f, const char* expectedClass, const char* param)
{
    // A call that raises nothing leaves e null, so the check returns false before the object is
    // looked at.
    script::Object* e = game_test::Raised(f);
    if (e == nullptr || game_test::ClassNameOf(e) != expectedClass)
        return false;
    // The cast holds just for argument exceptions, and it runs only when a parameter name is
    // expected. For other classes, such as the overflow below, pass a null param.
    return param == nullptr || game_test::Utf8(static_cast<script::ArgumentException*>(e)->get_ParamName()) == param;
}

class InputCommandTest : public game_test::GameTestWorld
{
};

// Pushes with the facing flag true, which leaves a forward word of 4 as 4. The last element
// becomes index 0, the newest frame, so a test's list reads as time does.
InputHistory HistoryOldestFirst(const std::vector<int32_t>& words)
{
    InputHistory h;
    for (int32_t w : words)
        h.Push(w, true);
    return h;
}
} // namespace

TEST_F(InputCommandTest, KeepsTheLastValuesAndReadsFromBothEnds)
{
    // Four values go into three places: the 4 pushes out the 1, and the count stays at 3.
    IntRingBuffer b(3);
    for (int32_t v : {1, 2, 3, 4})
        b.Add(v);
    EXPECT_EQ(b.get_Count(), 3);
    EXPECT_EQ(b.ToArrayOldestFirst(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(b.ToArrayNewestFirst(), (std::vector<int32_t>{4, 3, 2}));
    IntRingBuffer::Enumerator e = b.EnumerateNewestFirst();
    std::vector<int32_t> walked;
    while (e.MoveNext())
        walked.push_back(e.Current());
    EXPECT_EQ(walked, (std::vector<int32_t>{4, 3, 2}));
    EXPECT_FALSE(b.IsAllZero());
    // With three values held, index 3 is the first one past the end, and a negative index is
    // refused the same way.
    EXPECT_TRUE(RaisesNaming([&] { b.GetNewestFirst(3); }, "System.ArgumentOutOfRangeException", "index"));
    EXPECT_TRUE(RaisesNaming([&] { b.GetOldestFirst(-1); }, "System.ArgumentOutOfRangeException", "index"));

    // An emptied buffer counts as all zero, like a fresh history. The next value must then be
    // reachable at index 0 from both ends, which fails if the clearing leaves an old position
    // behind.
    b.Clear();
    EXPECT_EQ(b.get_Count(), 0);
    EXPECT_TRUE(b.IsAllZero());
    b.Add(5);
    EXPECT_EQ(b.GetOldestFirst(0), 5);
    EXPECT_EQ(b.GetNewestFirst(0), 5);
    EXPECT_TRUE(RaisesNaming([] { IntRingBuffer none(0); }, "System.ArgumentOutOfRangeException", "capacity"));
}

TEST_F(InputCommandTest, WordsAreFacingRelativeAndPhasesCountAMissingWordAsZero)
{
    InputHistory h;
    EXPECT_TRUE(h.IsAllZero());
    // With the flag false, forward and back swap: bit 0x4 goes in and 0x8 is read back.
    h.Push(0x4, false);
    EXPECT_EQ(h.GetWord(0), 0x8);
    // Opposite directions held together cancel out: 0xC is forward with back, and 0x3 below is up
    // with down, so each is stored as 0.
    h.Push(0xC, false);
    EXPECT_EQ(h.GetWord(0), 0);
    h.Push(0x3, true);
    EXPECT_EQ(h.GetWord(0), 0);
    for (int i = 0; i < 121; ++i)
        h.Push(i, true);
    EXPECT_EQ(h.GetCount(), 120);
    EXPECT_EQ(h.GetWord(119), 1); // the second of the 121 pushes of 0, 1, 2, …
    EXPECT_TRUE(h.IsConstant(0, 1));

    // Direction 1 of a step stands for bit 4 of a word; the two encodings differ. The two -1
    // values mean that the step has neither a release count nor a hold count.
    const InputStep forward = InputStep::Make(1, 0, -1, -1, false, false);
    InputHistory one = HistoryOldestFirst({4});
    EXPECT_EQ(one.GetPhaseAll(0, &forward), ButtonPhase::Pressed);
    // Index 0 is the newest word, 0, with a 4 before it: released. Index 1 is a 4 with another 4
    // before it: held.
    InputHistory two = HistoryOldestFirst({4, 4, 0});
    EXPECT_EQ(two.GetPhaseAll(0, &forward), ButtonPhase::Released);
    EXPECT_EQ(two.GetPhaseAll(1, &forward), ButtonPhase::Held);
    EXPECT_TRUE(RaisesNaming([&] { two.GetPhaseAll(3, &forward); }, "System.ArgumentOutOfRangeException", "index"));
    EXPECT_TRUE(RaisesNaming([&] { two.GetPhaseAll(0, nullptr); }, "System.ArgumentException", "pattern"));
    // The end of the range must itself be a stored index: with three words, 3 is refused.
    EXPECT_TRUE(RaisesNaming([&] { two.IsConstant(0, 3); }, "System.ArgumentOutOfRangeException", "to"));
}

TEST_F(InputCommandTest, PartsBecomeSteps)
{
    struct Case
    {
        // The third field of Make takes the number after a tilde, the fourth the number after a
        // caret. The slash sets the first flag and the chain mark the second. Empty parts between
        // commas give no step. A direction repeated, as in F,F, gets a chained release step put in
        // between, so that one long hold can't count as two presses.
        const char* pattern;
        std::vector<InputStep> steps;
    } cases[] = {
        {"~20F", {InputStep::Make(1, 0, 20, -1, false, false)}},
        {"F~20", {InputStep::Make(1, 0, 0, -1, false, false)}},
        {"^5DF", {InputStep::Make(2, 0, -1, 5, false, false)}},
        {"~x^3B", {InputStep::Make(5, 0, 3, -1, false, false)}}, // the last number, as the tilde's
        {"/*F,>BP", {InputStep::Make(9, 0, -1, -1, true, false), InputStep::Make(5, 1, -1, -1, false, true)}},
        {"F,F",
         {InputStep::Make(1, 0, -1, -1, false, false), InputStep::Make(1, 0, 0, -1, false, true),
          InputStep::Make(1, 0, -1, -1, false, true)}},
        {",,", {}},
        {"UF,KS", {InputStep::Make(8, 0, -1, -1, false, false), InputStep::Make(0, 6, -1, -1, false, false)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputPattern::Parse(c.pattern), c.steps) << c.pattern;
    EXPECT_TRUE(RaisesNaming([] { InputPattern::Parse(nullptr); }, "System.ArgumentNullException", "text"));
    // 99999999999 is above 2147483647, the int32 limit. The parser lets that error out, while
    // Create below turns it into an invalid command.
    EXPECT_TRUE(RaisesNaming([] { InputPattern::Parse("~99999999999F"); }, "System.OverflowException", nullptr));
}

TEST_F(InputCommandTest, ValidityAndArguments)
{
    EXPECT_TRUE(InputCommand::Create("a", ",,", 15, 1)->get_valid()); // every step of none is valid
    // The second part is a slash with neither direction nor button, and one such step makes the
    // whole command invalid.
    EXPECT_FALSE(InputCommand::Create("b", "F,/", 15, 1)->get_valid());
    // A frame count past int32 in data: invalid, no error.
    auto overflow = InputCommand::Create("c", "~99999999999F", 15, 1);
    EXPECT_FALSE(overflow->get_valid());
    // The steps are null here, so check the validity before walking them.
    EXPECT_EQ(overflow->get_steps(), nullptr);
    EXPECT_TRUE(RaisesNaming([] { InputCommand::Create(nullptr, "F", 15, 1); }, "System.ArgumentNullException", "name"));
    EXPECT_TRUE(RaisesNaming([] { InputCommand::Create("d", "F", -1, 1); }, "System.ArgumentOutOfRangeException", "window"));
    // Zero is already too small for this argument; 1 is accepted throughout these tests.
    EXPECT_TRUE(RaisesNaming([] { InputCommand::Create("d", "F", 15, 0); }, "System.ArgumentOutOfRangeException", "auxValue"));
    EXPECT_TRUE(InputCommand::SelfCheck());
}

TEST_F(InputCommandTest, MatchingAgainstTheHistory)
{
    const InputStep downForward = InputStep::Make(2, 0, -1, -1, false, false);
    // 6 is down (2) with forward (4). A direction step also rejects extra directions: 7 adds up
    // (1).
    EXPECT_TRUE(InputHistory::MatchesAll(6, &downForward));
    EXPECT_FALSE(InputHistory::MatchesAll(7, &downForward)); // up is forbidden

    struct Case
    {
        const char* pattern;
        // Words add up direction and button bits: 20 is forward (4) with punch (16). In the first
        // case 2, 6 and 20 meet D, DF and FP in turn.
        std::vector<int32_t> oldestFirst;
        bool matches;
    } cases[] = {
        {"D,DF,FP", {0, 2, 6, 20}, true},
        {"D,DF,FP", {0, 2, 6, 4, 20}, true},   // a stray frame between unchained steps
        {"D,DF,>FP", {0, 2, 6, 4, 20}, true},  // chained: the one frame between stays as it was
        {"D,DF,FP", {0, 2, 6, 1, 4, 20}, true},
        {"D,DF,>FP", {0, 2, 6, 1, 4, 20}, false}, // chained: two different frames in between
        {"FP", {0, 20, 20}, false},            // the last step pressed one frame back
        {"~2F", {0, 4, 4, 4, 0}, true},        // released one frame back: a release step may
        {"~3F", {0, 4, 4, 4, 0}, false},       // the press and two held frames count 2
        {"^1F", {0, 4}, true},
        {"^1F", {0, 4, 4}, false},             // not pressed now
        {"F", {}, false},
        {",,", {0, 4}, false},                 // no steps
    };
    for (const Case& c : cases)
    {
        // Each case gets a new command and a new history with the same window, so just the pattern
        // and the words decide the result.
        auto command = InputCommand::Create("m", c.pattern, 15, 1);
        InputHistory h = HistoryOldestFirst(c.oldestFirst);
        EXPECT_EQ(InputCommand::Matches(command.get(), &h), c.matches) << c.pattern;
    }
    InputHistory h;
    EXPECT_TRUE(RaisesNaming([&] { InputCommand::Matches(nullptr, &h); }, "System.ArgumentNullException", "command"));
}

TEST_F(InputCommandTest, MasksReadBack)
{
    // The first form names the button in full after a space. The second uses letters, joining
    // buttons with a plus: 16 gives P and 64 gives S.
    EXPECT_EQ(InputToken::Describe(6 | 16), "DF Punch");
    EXPECT_EQ(InputToken::DescribeAlt(6 | 16 | 64), "DFP+S");
    // 5 is up (1) with forward (4).
    EXPECT_EQ(InputToken::DirectionText(5), "UpF");
    EXPECT_EQ(InputToken::DirectionText(0), "");
    EXPECT_EQ(InputToken::Tokens().size(), 11u);
}
