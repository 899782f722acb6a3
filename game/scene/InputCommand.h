#pragma once
// Special moves as input commands: a pattern text of comma-separated steps
// (stick directions, buttons, and marks for a release after a hold of at
// least N frames "~N", a press after a hold of at most N frames "^N", a
// while-held test "/" and a step that must follow the previous one
// directly ">"), matched against the battle's input history of the last
// 120 per-tick words, newest first.
//
// Input word bits: up 1, down 2, forward 4, back 8 (the history mirrors
// forward and back with the facing), buttons 16, 32, 64.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/ButtonTracker.h"
#include "game/scene/IntRingBuffer.h"

namespace zz::game
{
// One step of a pattern. The masks follow from the other fields.
struct InputStep
{
    int32_t directionIndex = 0; // 0..12: 1-8 the exact stick positions round, 9-12 a loose direction bit
    int32_t buttons = 0;        // bits 1, 2, 4
    int32_t releaseFrames = -1; // -1: none
    int32_t holdFrames = -1;    // -1: none
    bool whileDown = false;
    bool chained = false;
    int32_t requiredMask = 0;
    int32_t forbiddenMask = 0;

    static InputStep Make(int32_t directionIndex, int32_t buttons, int32_t releaseFrames, int32_t holdFrames,
                          bool whileDown, bool chained);
    bool operator==(const InputStep& o) const
    {
        return directionIndex == o.directionIndex && buttons == o.buttons && releaseFrames == o.releaseFrames &&
               holdFrames == o.holdFrames && whileDown == o.whileDown && chained == o.chained;
    }
};

// The last 120 input words of one player, newest first (index 0), stored
// facing-relative.
class InputHistory
{
public:
    static constexpr int32_t kCapacity = 120;
    InputHistory() : ring(kCapacity) {}

    void Clear();
    void Push(int32_t word, bool facingRight);
    int32_t GetCount() const { return count; }
    int32_t GetWord(int32_t index) const { return ring.GetNewestFirst(index); }
    // The phase of the step's masks at that age (the older word past the
    // oldest counts as 0); a null step is an argument error, an index
    // outside 0..count-1 argument-out-of-range.
    ButtonPhase GetPhaseAll(int32_t index, const InputStep* step) const;
    ButtonPhase GetPhaseAny(int32_t index, const InputStep* step) const;
    // The command matcher's names of the two.
    ButtonPhase GetEdgeAll(int32_t index, const InputStep* step) const { return GetPhaseAll(index, step); }
    ButtonPhase GetEdgeAny(int32_t index, const InputStep* step) const { return GetPhaseAny(index, step); }
    // The words at from+1 .. to-1 all equal the word at from.
    bool IsConstant(int32_t from, int32_t to) const;
    static bool MatchesAll(int32_t word, const InputStep* step);
    static bool MatchesAny(int32_t word, const InputStep* step);
    bool IsAllZero() const { return ring.IsAllZero(); }

private:
    ButtonPhase Phase(int32_t index, const InputStep* step, bool (*matches)(int32_t, const InputStep*)) const;

    IntRingBuffer ring;
    int32_t count = 0;
};

class InputPattern
{
public:
    // Steps of the text; a null text is an argument-null error ("text"), a
    // frame count past int32 the integer parser's overflow error.
    static std::vector<InputStep> Parse(const char* text);
    // The frame mark of one part: -1 without '~' and '^'. Sets the flags.
    static int32_t ReadFrames(const std::string& part, bool& tilde, bool& caret);
};

class InputCommand
{
public:
    InputCommand() = default;
    // Argument errors: a null name or pattern ("name", "pattern"), window
    // below 0 ("window"), auxValue 0 or less ("auxValue").
    static std::unique_ptr<InputCommand> Create(const char* name, const char* pattern, int32_t window,
                                                int32_t auxValue);

    const std::string& get_name() const { return name; }
    void set_name(std::string value) { name = std::move(value); }
    int32_t get_window() const { return window; }
    void set_window(int32_t value) { window = value; }
    int32_t get_auxValue() const { return auxValue; }
    void set_auxValue(int32_t value) { auxValue = value; }
    const std::string& get_pattern() const { return pattern; }
    const std::vector<InputStep>* get_steps() const { return hasSteps ? &steps : nullptr; }
    bool get_valid() const { return valid; }
    // Parses the text; one that does not parse (a frame count past int32)
    // leaves the command without steps and invalid.
    void SetPattern(const std::string& text);
    bool IsValid() const;

    static bool Matches(const InputCommand* command, const InputHistory* history);
    // The frame (age) at which step n matches at or after start, or
    // INT32_MIN.
    static int32_t FindStep(const InputCommand& command, int32_t n, const InputHistory& history, int32_t start);
    static bool StepMatchesAt(const InputStep& step, const InputHistory& history, int32_t i);
    // A fixed command against a fixed history: true when matching works.
    static bool SelfCheck();

private:
    std::string name;
    int32_t window = 15;
    int32_t auxValue = 1;
    std::string pattern;
    std::vector<InputStep> steps;
    bool hasSteps = false;
    bool valid = false;
};

// Display texts of an input mask.
class InputToken
{
public:
    struct Token
    {
        int32_t kind; // 0 direction, 1 button
        int32_t code;
        const char* first;
        const char* second;
    };
    static const std::vector<Token>& Tokens();
    static std::string Describe(int32_t mask);
    static std::string DescribeAlt(int32_t mask);
    static std::string DirectionText(int32_t mask, bool second = false);
    static std::string ButtonTexts(int32_t mask, bool second = false);
};
} // namespace zz::game
