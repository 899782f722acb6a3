/*
 * Turns pattern texts such as "~10F,BP" into steps of bit masks and looks for them in the recorded
 * input words. Parse cuts the text at commas and Make derives the masks of each step; SetPattern
 * stores the result, or no steps when Parse raises. Matches then takes the steps from last to
 * first, because age 0 is the newest word: a step found at age f lets the step before it be sought
 * from f + 1. The step tests rest on Phase, which compares a word with the one a tick older. A
 * separate token table turns masks into display text.
 */
#include "game/scene/InputCommand.h"

#include <climits>
#include <cstring>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Required direction bits and forbidden bits by direction index.
constexpr int32_t kRequired[13] = {0, 4, 2 | 4, 2, 2 | 8, 8, 1 | 8, 1, 1 | 4, 4, 1, 8, 2};
// Indexes 1 to 8 forbid the other direction bits, so they match one exact stick position; 0 and 9
// to 12 forbid nothing. "F" (index 1) needs bit 4 and refuses 1, 2 and 8, so the word 6 fails it,
// while "*F" (index 9) accepts 6.
constexpr int32_t kForbidden[13] = {0, 1 | 2 | 8, 1 | 8, 1 | 4 | 8, 1 | 4, 1 | 2 | 4, 2 | 4, 2 | 4 | 8, 2 | 8, 0, 0, 0, 0};

// The direction tokens in the order they are looked for: containment, not
// equality, is tested, so the loose and two-letter tokens come before the
// letters they contain.
struct DirectionToken
{
    const char* text;
    int32_t index;
};
constexpr DirectionToken kDirectionTokens[] = {
    {"*F", 9}, {"*U", 10}, {"*B", 11}, {"*D", 12},                         // loose
    {"DF", 2}, {"DB", 4},  {"UB", 6},                                      // first spellings
    {"FD", 2}, {"BD", 4},                                                  // second spellings
    {"UF", 8}, {"BU", 6},                                                  // up-forward; up-back again
    {"D", 3},  {"B", 5},   {"U", 7},  {"F", 1},                            // the four
};
// Button tokens: bit 1, 2, 4 of a step (16, 32, 64 of a word).
constexpr const char* kButtonTokens[3] = {"P", "K", "S"};
constexpr const char* kButtonLabels[3] = {"Punch", "Kick", "Special"};

bool Contains(const std::string& part, const char* token)
{
    return part.find(token) != std::string::npos;
}

// Selects the steps that Parse expands when doubled. Loose directions 9 to 12 and steps with a
// button, "/", ">" or "~" stay as written.
bool IsPlainDirection(const InputStep& s)
{
    return s.directionIndex >= 1 && s.directionIndex <= 8 && s.buttons == 0 && !s.whileDown && !s.chained &&
           s.releaseFrames == -1;
}

// An int32 of the digits; past int32 the parser's overflow error.
int32_t ParseFrameNumber(const std::string& digits)
{
    // The check after each digit keeps the 64-bit sum far from wrapping however long the digits
    // run: 2147483647 passes, 2147483648 raises.
    int64_t v = 0;
    for (char c : digits)
    {
        v = v * 10 + (c - '0');
        if (v > INT32_MAX)
            script::RaiseOverflow();
    }
    return static_cast<int32_t>(v);
}
} // namespace

// Derives the masks once, so that matching is plain bit tests. Buttons 1, 2, 4 move up to 16, 32,
// 64: direction 2 with button 1 gives required 6 | 16 = 22 and forbidden 1 | 8 = 9. Buttons are
// not forbidden, so an extra one held does not spoil a step.
InputStep InputStep::Make(int32_t directionIndex, int32_t buttons, int32_t releaseFrames, int32_t holdFrames,
                          bool whileDown, bool chained)
{
    InputStep s;
    s.directionIndex = directionIndex;
    s.buttons = buttons;
    s.releaseFrames = releaseFrames;
    s.holdFrames = holdFrames;
    s.whileDown = whileDown;
    s.chained = chained;
    // An index outside 0..12 would read past the tables, so it gets the masks of index 0; the
    // field keeps the value as given.
    const int32_t d = directionIndex >= 0 && directionIndex <= 12 ? directionIndex : 0;
    s.requiredMask = kRequired[d] | buttons * 16;
    s.forbiddenMask = kForbidden[d];
    return s;
}

// ---- history ----

void InputHistory::Clear()
{
    ring.Clear();
    count = 0;
}

// Mirrors and reduces the word before storing it, so the matcher needs no facing. With facingRight
// false, 4 and 8 change places. Opposite directions cancel, so 28 is stored as 16.
void InputHistory::Push(int32_t w, bool facingRight)
{
    const bool left = (w & 0x4) != 0, right = (w & 0x8) != 0;
    if (!facingRight && left != right)
        w ^= 0xC;
    if ((w & 0x3) == 0x3)
        w &= ~0x3;
    if ((w & 0xC) == 0xC)
        w &= ~0xC;
    ring.Add(w);
    count = ring.get_Count();
}

bool InputHistory::MatchesAll(int32_t word, const InputStep* step)
{
    return (word & step->requiredMask) == step->requiredMask && (word & step->forbiddenMask) == 0;
}

bool InputHistory::MatchesAny(int32_t word, const InputStep* step)
{
    return (word & step->requiredMask) != 0 && (word & step->forbiddenMask) == 0;
}

// A match at age i but not a tick earlier is Pressed, the reverse is Released. The oldest word is
// compared with 0, so a direction held there reads as Pressed even if it was down longer.
ButtonPhase InputHistory::Phase(int32_t i, const InputStep* step, bool (*matches)(int32_t, const InputStep*)) const
{
    if (i < 0 || i >= count)
        script::RaiseArgumentOutOfRange("index");
    if (step == nullptr)
        script::RaiseArgument("The step pattern is null.", "pattern");
    const bool now = matches(ring.GetNewestFirst(i), step);
    const bool before = matches(i + 1 < count ? ring.GetNewestFirst(i + 1) : 0, step);
    return now && before ? ButtonPhase::Held
           : now         ? ButtonPhase::Pressed
           : before      ? ButtonPhase::Released
                         : ButtonPhase::Up;
}

ButtonPhase InputHistory::GetPhaseAll(int32_t index, const InputStep* step) const
{
    return Phase(index, step, &MatchesAll);
}

ButtonPhase InputHistory::GetPhaseAny(int32_t index, const InputStep* step) const
{
    return Phase(index, step, &MatchesAny);
}

// The word at to is range-checked but not compared. When to is from + 1 or less there is nothing
// in between and the result is true.
bool InputHistory::IsConstant(int32_t from, int32_t to) const
{
    if (from < 0 || from >= count)
        script::RaiseArgumentOutOfRange("from");
    if (to < 0 || to >= count)
        script::RaiseArgumentOutOfRange("to");
    const int32_t first = ring.GetNewestFirst(from);
    for (int32_t i = from + 1; i < to; ++i)
        if (ring.GetNewestFirst(i) != first)
            return false;
    return true;
}

// ---- patterns ----

int32_t InputPattern::ReadFrames(const std::string& part, bool& tilde, bool& caret)
{
    // A number counts only when it follows the mark at once and another character ends it: "~10F"
    // gives 10, "~F" and "F~10" give 0. A later mark restarts the reading, so "~^5P" gives 5 with
    // both flags set.
    int32_t result = -1;
    bool inNumber = false;
    size_t numberStart = 0;
    for (size_t k = 0; k < part.size(); ++k)
    {
        const char c = part[k];
        if (c == '~' || c == '^')
        {
            (c == '~' ? tilde : caret) = true;
            result = 0;
            inNumber = true;
            numberStart = k + 1;
            continue;
        }
        if (!inNumber || (c >= '0' && c <= '9'))
            continue;
        if (k > numberStart)
            return ParseFrameNumber(part.substr(numberStart, k - numberStart));
        result = 0;
        inNumber = false;
    }
    return result; // digits that end the part are not read
}

std::vector<InputStep> InputPattern::Parse(const char* text)
{
    if (text == nullptr)
        script::RaiseArgumentNull("text");
    std::vector<InputStep> steps;
    InputStep previous;
    bool hasPrevious = false;
    const std::string all = text;
    size_t at = 0;
    while (at <= all.size())
    {
        const size_t comma = all.find(',', at);
        const std::string part = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Stepping past the end after the last part is what ends the loop. A trailing comma yields
        // one more empty part, skipped like the one in "F,,F".
        at = comma == std::string::npos ? all.size() + 1 : comma + 1;
        if (part.empty())
            continue;
        bool tilde = false, caret = false;
        const int32_t frames = ReadFrames(part, tilde, caret);
        const bool whileDown = Contains(part, "/");
        const bool chained = Contains(part, ">");
        int32_t direction = 0;
        for (const DirectionToken& t : kDirectionTokens)
            if (Contains(part, t.text))
            {
                direction = t.index;
                break;
            }
        int32_t buttons = 0;
        for (int b = 0; b < 3; ++b)
            if (Contains(part, kButtonTokens[b]))
                buttons |= 1 << b;
        // With both marks in one part the release wins and the hold limit is dropped.
        const InputStep step = InputStep::Make(direction, buttons, tilde ? frames : -1,
                                               !tilde && caret ? frames : -1, whileDown, chained);
        // The comparison uses the step as written, not the steps pushed for it, so "F,F,F" expands
        // both repeats: press, release, press, release, press.
        if (hasPrevious && step == previous && IsPlainDirection(previous))
        {
            // A doubled direction: press, release, press again directly.
            steps.push_back(InputStep::Make(direction, 0, 0, -1, false, true));
            steps.push_back(InputStep::Make(direction, 0, -1, -1, false, true));
        }
        else
            steps.push_back(step);
        previous = step;
        hasPrevious = true;
    }
    return steps;
}

// ---- commands ----

std::unique_ptr<InputCommand> InputCommand::Create(const char* name, const char* pattern, int32_t window,
                                                   int32_t auxValue)
{
    if (name == nullptr)
        script::RaiseArgumentNull("name");
    if (pattern == nullptr)
        script::RaiseArgumentNull("pattern");
    // A window of 0 is accepted, but FindStep then has no frame to search and the command does not
    // match.
    if (window < 0)
        script::RaiseArgumentOutOfRange("window");
    if (auxValue <= 0)
        script::RaiseArgumentOutOfRange("auxValue");
    auto command = std::make_unique<InputCommand>();
    command->name = name;
    command->window = window;
    command->auxValue = auxValue;
    // A frame count past int32 raises nothing here: the caller still gets a command, with
    // get_valid false and get_steps null.
    command->SetPattern(pattern);
    return command;
}

void InputCommand::SetPattern(const std::string& text)
{
    pattern = text;
    try
    {
        // steps is assigned only once Parse has returned, so a raise leaves the old steps in place
        // and the handler has to clear them.
        steps = InputPattern::Parse(text.c_str());
        hasSteps = true;
    }
    catch (const script::ManagedException&)
    {
        // Commands come from data: one that does not parse is invalid and
        // the loading goes on.
        steps.clear();
        hasSteps = false;
    }
    valid = IsValid();
}

// A step with neither direction nor button has empty masks, which every word meets, so it would
// read as Held at every age. A text without steps, such as ",", passes here and is turned away by
// Matches.
bool InputCommand::IsValid() const
{
    if (!hasSteps)
        return false;
    for (const InputStep& s : steps)
        if (s.directionIndex == 0 && s.buttons == 0)
            return false;
    return true;
}

// Reads a step in one of three ways: down at age i, last held at i before a release, or newly
// pressed at i. An age outside the history is no match, where Phase would raise.
bool InputCommand::StepMatchesAt(const InputStep& step, const InputHistory& history, int32_t i)
{
    const int32_t count = history.GetCount();
    if (i < 0 || i >= count)
        return false;
    if (step.whileDown)
    {
        const ButtonPhase p = history.GetEdgeAll(i, &step);
        return p == ButtonPhase::Pressed || p == ButtonPhase::Held;
    }
    if (step.releaseFrames >= 0)
    {
        // The release shows in the newer word i - 1, so age 0 cannot match.
        if (i < 1 || history.GetEdgeAll(i - 1, &step) != ButtonPhase::Released)
            return false;
        // Counts word i and the older Held words, but not the earlier word of the press: eleven
        // words of forward give 10, just enough for "~10F". A mark of 0 accepts any release.
        int32_t d = 1;
        for (int32_t j = i + 1; j < count && history.GetEdgeAll(j, &step) == ButtonPhase::Held; ++j)
            ++d;
        return d >= step.releaseFrames;
    }
    if (history.GetEdgeAll(i, &step) != ButtonPhase::Pressed)
        return false;
    if (step.holdFrames < 0)
        return true;
    // Measures how long part of the mask was down before all of it was. For "^2PK" the words 48,
    // 16, 16, 0, newest first, give d = 2 and pass; one more 16 gives 3 and fails.
    int32_t d = 1;
    for (int32_t j = i + 1; j < count && history.GetEdgeAny(j, &step) == ButtonPhase::Held; ++j)
        ++d;
    return d <= step.holdFrames;
}

int32_t InputCommand::FindStep(const InputCommand& command, int32_t n, const InputHistory& history, int32_t start)
{
    const std::vector<InputStep>& steps = command.steps;
    const InputStep& step = steps[static_cast<size_t>(n)];
    const int32_t limit = history.GetCount() < command.window ? history.GetCount() : command.window;
    const bool last = n + 1 == static_cast<int32_t>(steps.size());
    // The last step must be current, so only age 0 is tried. A release is found at its last held
    // word, age 1 at the earliest, and needs a second try.
    const int32_t lastTries = step.releaseFrames >= 0 ? 2 : 1;
    for (int32_t i = 0; start + i < limit; ++i)
    {
        if (last && i >= lastTries)
            break;
        const int32_t frame = start + i;
        if (!StepMatchesAt(step, history, frame))
            continue;
        // The ">" mark belongs to the newer step n + 1, so that step decides whether the gap has
        // to be quiet.
        if (last || !steps[static_cast<size_t>(n + 1)].chained)
            return frame;
        // Chained to the next step: nothing else happened in between.
        if (history.IsConstant(start, frame))
            return frame;
    }
    return INT32_MIN;
}

// Follows the steps back in time. For "F,F" and the words 4, 0, 4, 4, 0, newest first, the second
// press is found at age 0, the release at 2 and the first press at 3.
bool InputCommand::Matches(const InputCommand* command, const InputHistory* history)
{
    if (command == nullptr)
        script::RaiseArgumentNull("command");
    if (history == nullptr)
        script::RaiseArgumentNull("history");
    // A command without steps would ask for the step before the first.
    if (!command->hasSteps || command->steps.empty())
        return false;
    int32_t start = 0;
    for (int32_t n = static_cast<int32_t>(command->steps.size()) - 1; n >= 0; --n)
    {
        if (start >= history->GetCount())
            return false;
        const int32_t f = FindStep(*command, n, *history, start);
        if (f == INT32_MIN)
            return false;
        if (n == 0)
            return f <= command->window;
        // An age serves one step only, so the earlier step has to lie strictly further back.
        start = f + 1;
        if (f > command->window)
            return false;
    }
    return false;
}

// Newest first the history is 24, 8, 0 and eleven 4s, as Push cancels 12 to 0. The last step
// matches at age 0; the release is found at age 3, where the hold counts 10, and 3 lies within the
// window.
bool InputCommand::SelfCheck()
{
    // A forward charge of ten frames released, then back with the first button.
    const std::unique_ptr<InputCommand> command = Create("SelfCheck", "~10F,BP", 15, 1);
    InputHistory history;
    for (int i = 0; i < 11; ++i)
        history.Push(4, true);
    history.Push(12, true);
    history.Push(8, true);
    history.Push(24, true);
    return Matches(command.get(), &history);
}

// ---- display tokens ----

const std::vector<InputToken::Token>& InputToken::Tokens()
{
    // Diagonals stand before single directions because DirectionText takes the first entry whose
    // bits are all set: 6 gives "DF", but would give "F" if that came first.
    static const std::vector<Token> tokens = {
        {0, 6, "DF", "DF"},   {0, 10, "DB", "DB"}, {0, 5, "UpF", "UF"}, {0, 9, "UB", "UB"},
        {0, 4, "F", "F"},     {0, 8, "B", "B"},    {0, 1, "U", "U"},    {0, 2, "D", "D"},
        {1, 16, kButtonLabels[0], kButtonTokens[0]}, {1, 32, kButtonLabels[1], kButtonTokens[1]},
        {1, 64, kButtonLabels[2], kButtonTokens[2]},
    };
    return tokens;
}

std::string InputToken::DirectionText(int32_t mask, bool second)
{
    for (const Token& t : Tokens())
        if (t.kind == 0 && (mask & t.code) == t.code)
            return second ? t.second : t.first;
    return {};
}

// Unlike the directions, every set button is listed: 48 gives "Punch+Kick".
std::string InputToken::ButtonTexts(int32_t mask, bool second)
{
    std::string out;
    for (const Token& t : Tokens())
        if (t.kind == 1 && (mask & t.code) != 0)
        {
            if (!out.empty())
                out += "+";
            out += second ? t.second : t.first;
        }
    return out;
}

// The space stays when one side is empty: 22 gives "DF Punch", 16 gives " Punch".
std::string InputToken::Describe(int32_t mask)
{
    return DirectionText(mask) + " " + ButtonTexts(mask);
}

// Joins the second spellings without a space, so 22 gives "DFP".
std::string InputToken::DescribeAlt(int32_t mask)
{
    return DirectionText(mask, true) + ButtonTexts(mask, true);
}
} // namespace zz::game
