/*
 * Turns the script texts of one asset into an ActionSet. Load clears the parse state, feeds up to
 * three texts through Parse, then rewrites and sorts the events of the resulting actions. RunLines
 * cuts a text into trimmed lines, follows the section headers and hands a line to the handler of
 * its section. The handlers share one static ParseState: an entry header picks the current action,
 * group or parameter, and later key lines apply to it. Lines therefore have to arrive in order,
 * and one load has to end before the next begins.
 */
#include "game/data/actions/ActionScriptParser.h"

#include <string>

#include "game/data/TextUtf.h"
#include "game/shared/DiagnosticSinks.h"

namespace zz::game
{

namespace
{
using L = ActionScriptLiterals;

struct ParseState
{
    // Set by the headers of four sections (actions, links, self links, action overrides), and null
    // after a link or override header that names an unknown action; key lines are then ignored.
    std::shared_ptr<ActionDef> currentAction;
    std::shared_ptr<ActionGroup> currentGroup;
    std::shared_ptr<ActionLink> currentLink; // never cleared by an entry header
    // The latest Target value, kept even when no such action exists, so that a Trigger line can
    // still record the pair by name.
    std::optional<Text> linkTargetName;
    std::shared_ptr<ActionParameter> currentParameter;
    std::shared_ptr<ActionTag> currentTag;
    bool inBlock = false;
    Text blockText;
    std::shared_ptr<AbilityBranchingTest> blockTest;
    bool ticksAreFinal = false;
    bool keepArgumentText = false;
    // Which of the action's tests the next "?" override line speaks of; an override entry header
    // sets it back to 0.
    int32_t testIndex = 0;
    // Where messages point.
    Text assetName;
    int32_t line = 0;
    int32_t blockLine = 0;
};

ParseState& State()
{
    static ParseState state;
    return state;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

TextView Trim(TextView t)
{
    size_t b = 0, e = t.size();
    while (b < e && IsSpace(t[b]))
        ++b;
    while (e > b && IsSpace(t[e - 1]))
        --e;
    return t.substr(b, e - b);
}

bool StartsWith(TextView t, TextView prefix)
{
    return t.substr(0, prefix.size()) == prefix;
}
bool EndsWith(TextView t, TextView suffix)
{
    // The size test has to come first: for a shorter text the subtraction would wrap and substr
    // would throw.
    return t.size() >= suffix.size() && t.substr(t.size() - suffix.size()) == suffix;
}

// Split at single spaces, empty fields kept.
std::vector<TextView> Fields(TextView line)
{
    // Two spaces in a row produce an empty field: "a  b" gives "a", "" and "b", which KeyLine then
    // refuses. An empty line gives one empty field.
    std::vector<TextView> out;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == u' ')
        {
            out.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

std::string Where()
{
    const ParseState& s = State();
    return "action script \"" + ToUtf8(s.assetName) + "\" line " + std::to_string(s.line);
}

void Warn(const std::string& what)
{
    ReportWarning(Where() + ": " + what);
}

// Signed decimal 32-bit, as the platform parses it.
int32_t ParseInt(TextView text)
{
    // KeyLine trims the key but not the value, so a tab beside the number is removed here.
    TextView t = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    if (i == t.size())
        throw FormatError(Where() + ": \"" + ToUtf8(text) + "\" is not an integer");
    int64_t n = 0;
    for (; i < t.size(); ++i)
    {
        if (t[i] < u'0' || t[i] > u'9')
            throw FormatError(Where() + ": \"" + ToUtf8(text) + "\" is not an integer");
        n = n * 10 + (t[i] - u'0');
        // Stops as soon as n passes 2147483648, so no number of digits can overflow the 64 bits.
        // That limit itself is let through because "-2147483648" needs it; without the minus, the
        // range check below throws. Characters after the stop are not looked at: "99999999999x" is
        // an overflow error, not a format error.
        if (n > int64_t(INT32_MAX) + 1)
            break;
    }
    if (negative)
        n = -n;
    if (n < INT32_MIN || n > INT32_MAX)
        throw OverflowError(Where() + ": \"" + ToUtf8(text) + "\" is out of range");
    return static_cast<int32_t>(n);
}

bool Flag(TextView value)
{
    // An exact match: "True" or "1" counts as false, without a warning.
    return value == L::TrueText;
}

// Every occurrence removed in one pass from the left; what the removals
// join is not searched again.
Text WithoutEvery(TextView text, TextView part)
{
    // The part must not be empty, or the search would never advance. "Hero_Actions" without
    // "_Actions" gives "Hero", while "_Act_Actionsions" gives "_Actions".
    Text out;
    size_t from = 0;
    for (size_t at; (at = text.find(part, from)) != TextView::npos; from = at + part.size())
        out.append(text.substr(from, at - from));
    out.append(text.substr(from));
    return out;
}

// The name of an entry header line, or nullopt.
std::optional<TextView> EntryName(TextView line)
{
    // Nullopt means the line is no header; an empty view means a header without a name, "[]". The
    // name runs from the first "[" to the last "]" and is not trimmed, so "[a]b]" names "a]b".
    if (!StartsWith(line, L::EntryOpen) || !EndsWith(line, L::EntryClose))
        return std::nullopt;
    size_t open = line.find(u'['), close = line.rfind(u']');
    if (open == TextView::npos || close == TextView::npos || close <= open)
        return TextView();
    return line.substr(open + 1, close - open - 1);
}

// A key line's key and value when it has exactly two fields.
bool KeyLine(TextView line, TextView& key, TextView& value)
{
    // A value cannot contain a space: "Trigger Jump" is a key line, "Trigger Jump Far" has three
    // fields and is refused. On false, key and value are left untouched.
    std::vector<TextView> f = Fields(line);
    if (f.size() != 2)
        return false;
    key = Trim(f[0]);
    value = f[1];
    return true;
}

// Shared by the action and action-override sections. The values must be whole numbers: "PairX 1.5"
// raises the format error.
bool ActionKey(ActionDef& action, TextView key, TextView value)
{
    if (key == L::KeyPairX)
        action.Pair.x = static_cast<float>(ParseInt(value));
    else if (key == L::KeyPairY)
        action.Pair.y = static_cast<float>(ParseInt(value));
    else if (key == L::KeyFlagA)
        action.FlagA = Flag(value);
    else if (key == L::KeyFlagB)
        action.FlagB = Flag(value);
    else if (key == L::KeyTag)
        action.Tag = Text(value);
    else
        return false;
    return true;
}

void CloseBlock()
{
    ParseState& s = State();
    // Cleared before the parse, so the block is over even when its text is refused; the test then
    // stays in its action without the block's settings.
    s.inBlock = false;
    if (!s.blockTest)
        return;
    // Line feed and space are the separators that ParseActionLine leaves in the collected block
    // text.
    KeyValueArchive archive(u'\n', u' ');
    try
    {
        archive.Parse(&s.blockText);
    }
    catch (const DuplicateKeyError&)
    {
        Warn("a key stands twice in the test block; the block is skipped");
        return;
    }
    s.blockTest->Serialize(archive);
}

using Handler = void (*)(TextView, ActionSet&);
// Indexed by section number and kept in step with kHeaders: entry n here handles the lines under
// header n there. Slot 0 stands for "no section yet" and is not called.
const Handler kHandlers[10] = {
    nullptr,
    &ActionScriptParser::ParseOptionLine,
    &ActionScriptParser::ParseActionLine,
    &ActionScriptParser::ParseGroupLine,
    &ActionScriptParser::ParseLinkLine,
    &ActionScriptParser::ParseSelfLinkLine,
    &ActionScriptParser::ParseParameterLine,
    &ActionScriptParser::ParseTagLine,
    &ActionScriptParser::ParseActionOverrideLine,
    &ActionScriptParser::ParseGroupOverrideLine,
};
const char16_t* const kHeaders[10] = {nullptr,           L::SectionHeader1, L::SectionHeader2, L::SectionHeader3,
                                      L::SectionHeader4, L::SectionHeader5, L::SectionHeader6, L::SectionHeader7,
                                      L::SectionHeader8, L::SectionHeader9};

// With overridesOnly, just headers 8 and 9 are recognised. Another header found after one of them
// is passed to the current handler like an ordinary line, and does nothing there because it has a
// single field.
void RunLines(TextView text, ActionSet& set, bool overridesOnly)
{
    // The section starts afresh with each text, so lines before its first header are skipped. The
    // current entries in State do carry over.
    int section = 0;
    size_t start = 0;
    int32_t line = 0;
    // Runs one step past the last character so that a final line without a line feed is handled
    // too.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i != text.size() && text[i] != u'\n')
            continue;
        TextView raw = text.substr(start, i - start);
        start = i + 1;
        // Counted before comments are skipped, so the number in a message matches the line in the
        // text.
        State().line = ++line;
        TextView l = Trim(raw);
        if (StartsWith(l, L::CommentPrefix))
            continue;
        bool header = false;
        for (int n = overridesOnly ? 8 : 1; n <= 9; ++n)
            if (l == kHeaders[n])
            {
                section = n;
                header = true;
                break;
            }
        // The options header is also a line of its section.
        if (header && section != 1)
            continue;
        if (section != 0)
            kHandlers[section](l, set);
    }
}
} // namespace

bool ActionScriptParser::TicksAreFinal()
{
    return State().ticksAreFinal;
}
bool ActionScriptParser::KeepArgumentText()
{
    return State().keepArgumentText;
}

void ActionScriptParser::ResetOptions()
{
    State().ticksAreFinal = false;
    State().keepArgumentText = false;
}

void ActionScriptParser::ResetState()
{
    ParseState& s = State();
    // Assigning a whole new state also covers the options and any field added later, and lets go
    // of the shared entries.
    s = ParseState();
}

bool ActionScriptParser::Load(const ActionSetSource* source, std::shared_ptr<ActionSet>& set)
{
    // Cleared first and filled last: if a bad integer throws on the way, the caller is left with
    // no set rather than half of one.
    set.reset();
    if (!source)
        return false;
    // One asset's open block or current entry never reaches the next asset.
    ResetState();
    auto result = std::make_shared<ActionSet>();
    result->Name = WithoutEvery(source->Name, L::AssetNameSuffix);
    State().assetName = source->Name;
    // The destructor also runs when a parse throws; otherwise the static state would keep the last
    // action alive, and its number with it.
    struct ResetOnExit
    {
        ~ResetOnExit() { ActionScriptParser::ResetState(); }
    } resetOnExit;
    // The order matters: a Target or Member line finds actions of earlier texts, but not those of
    // later ones.
    for (const std::optional<Text>* script : {&source->ScriptA, &source->ScriptB, &source->ScriptC})
        if (*script)
            Parse(**script, *result);
    // Checked after the last text because the parse state is shared: a block opened in one text
    // may be closed in the next.
    if (State().inBlock)
    {
        State().line = State().blockLine;
        Warn("the test block opened here is not closed at the end of the asset");
    }
    for (const auto& action : result->Actions())
    {
        // The rewrite must come before the sort, which uses ArgumentText as its last key.
        action->RewriteEventTexts();
        action->SortEvents();
    }
    set = std::move(result);
    return true;
}

void ActionScriptParser::Parse(TextView text, ActionSet& set)
{
    ResetOptions();
    RunLines(text, set, false);
}

// Changes actions and groups that the set already holds and adds none; unknown names are passed
// over.
void ActionScriptParser::ParseOverrides(TextView text, ActionSet& set)
{
    RunLines(text, set, true);
}

void ActionScriptParser::ParseOptionLine(TextView line, ActionSet&)
{
    std::optional<TextView> name = EntryName(line);
    if (!name)
        return;
    // Lines can switch an option on but not off, and an event reads the options when it is parsed,
    // so they must stand before the events they are meant for.
    if (*name == L::OptionTicksAreFinal)
        State().ticksAreFinal = true;
    else if (*name == L::OptionKeepArgumentText)
        State().keepArgumentText = true;
}

// The order of the checks matters: "[", "?" and "@" lines are recognised first, so they are not
// collected as block text even while a block is open.
void ActionScriptParser::ParseActionLine(TextView line, ActionSet& set)
{
    ParseState& s = State();
    if (std::optional<TextView> name = EntryName(line))
    {
        // A name already in the set reopens that action, which lets a later text add to it.
        s.currentAction = set.FindActionShared(*name);
        if (!s.currentAction)
        {
            s.currentAction = std::make_shared<ActionDef>(*name);
            set.AddAction(s.currentAction);
        }
        return;
    }
    if (!line.empty() && line[0] == L::TestPrefix)
    {
        // A test line needs an action to belong to.
        if (!s.currentAction)
            return;
        s.blockTest = AbilityTestRegistry::Create(line.substr(1));
        if (s.blockTest)
        {
            // The test joins the action before its block is read; CloseBlock later fills the same
            // shared object. The tests thus stand in the order of their "?" lines, which the
            // override section counts on.
            s.currentAction->AddTest(s.blockTest);
            s.inBlock = true;
            s.blockText.clear();
            s.blockLine = s.line;
        }
        return;
    }
    if (!line.empty() && line[0] == L::EventPrefix)
    {
        ParseEventLine(line.substr(1), s.currentAction.get());
        return;
    }
    if (s.inBlock)
    {
        if (line.empty() || line[0] == u'{')
            return;
        if (line[0] == u'}')
        {
            CloseBlock();
            return;
        }
        s.blockText.append(line);
        s.blockText.append(L::LineEnd);
        return;
    }
    TextView key, value;
    if (s.currentAction && KeyLine(line, key, value))
        ActionKey(*s.currentAction, key, value);
}

void ActionScriptParser::ParseGroupLine(TextView line, ActionSet& set)
{
    ParseState& s = State();
    if (std::optional<TextView> name = EntryName(line))
    {
        // Makes a new group even for a repeated name; FindGroup then returns the first of them.
        s.currentGroup = set.AddGroup(*name);
        return;
    }
    TextView key, value;
    if (!s.currentGroup || !KeyLine(line, key, value))
        return;
    if (key == L::KeyGroupFlag)
        s.currentGroup->Flag = Flag(value);
    else if (key == L::KeyGroupMember)
        if (auto action = set.FindActionShared(value))
            ActionGroup::AddMember(s.currentGroup, action);
}

// A Target line with a known name creates and adds the link, and the Trigger line completes it.
// With an unknown name the Trigger line adds a link without setting a target and records the
// names: "Target Run" then "Trigger Go" records "Go" with "Run".
void ActionScriptParser::ParseLinkLine(TextView line, ActionSet& set)
{
    ParseState& s = State();
    if (std::optional<TextView> name = EntryName(line))
    {
        s.currentAction = set.FindActionShared(*name);
        return;
    }
    TextView key, value;
    if (!s.currentAction || !KeyLine(line, key, value))
        return;
    if (key == L::KeyLinkTarget)
    {
        s.linkTargetName = Text(value);
        auto target = set.FindActionShared(value);
        if (!target)
        {
            // Without this, the next Trigger line would be written onto the previous target's link
            // instead of being recorded as pending.
            s.currentLink.reset();
            return;
        }
        s.currentLink = std::make_shared<ActionLink>();
        s.currentLink->SetTarget(target);
        s.currentAction->AddLink(s.currentLink);
    }
    else if (key == L::KeyTrigger)
    {
        if (s.currentLink)
        {
            s.currentLink->Trigger = Text(value);
            return;
        }
        auto link = std::make_shared<ActionLink>();
        link->Trigger = Text(value);
        s.currentAction->AddLink(link);
        if (s.linkTargetName)
            s.currentAction->RecordPendingLink(value, *s.linkTargetName);
    }
}

void ActionScriptParser::ParseSelfLinkLine(TextView line, ActionSet& set)
{
    ParseState& s = State();
    if (std::optional<TextView> name = EntryName(line))
    {
        s.currentAction = set.FindActionShared(*name);
        return;
    }
    TextView key, value;
    if (!s.currentAction || !KeyLine(line, key, value) || key != L::KeyTrigger)
        return;
    // A new link for each Trigger line, pointing back at its own action. It goes to the separate
    // self-link list, from which BuildTriggerIndex works.
    s.currentLink = std::make_shared<ActionLink>();
    s.currentLink->SetTarget(s.currentAction);
    s.currentLink->Trigger = Text(value);
    s.currentAction->AddSelfLink(s.currentLink);
}

void ActionScriptParser::ParseParameterLine(TextView line, ActionSet& set)
{
    ParseState& s = State();
    if (std::optional<TextView> name = EntryName(line))
    {
        s.currentParameter = std::make_shared<ActionParameter>(*name);
        set.AddParameter(s.currentParameter);
        return;
    }
    TextView key, value;
    if (!s.currentParameter || !KeyLine(line, key, value))
        return;
    if (key == L::KeyParameterValue)
        s.currentParameter->Value = ParseInt(value);
    else if (key == L::KeyParameterText)
        s.currentParameter->SetText(value);
}

void ActionScriptParser::ParseTagLine(TextView line, ActionSet& set)
{
    if (std::optional<TextView> name = EntryName(line))
    {
        State().currentTag = std::make_shared<ActionTag>(*name);
        set.AddTag(State().currentTag);
    }
}

void ActionScriptParser::ParseActionOverrideLine(TextView line, ActionSet& set)
{
    ParseState& s = State();
    if (std::optional<TextView> name = EntryName(line))
    {
        s.currentAction = set.FindActionShared(*name);
        s.testIndex = 0;
        return;
    }
    TextView key, value;
    if (!s.currentAction || !KeyLine(line, key, value))
        return;
    if (!key.empty() && key[0] == L::TestPrefix)
    {
        // Matched by position and by name: the second "?" line under a header speaks of the second
        // test, and sets its flag only if the names agree once "Test" is removed from the type
        // name.
        const auto& tests = s.currentAction->Tests();
        if (s.testIndex >= 0 && static_cast<size_t>(s.testIndex) < tests.size())
        {
            AbilityBranchingTest& test = *tests[s.testIndex];
            if (key.substr(1) == WithoutEvery(test.GetTypeName(), L::TestTypeSuffix))
                test.loaderFlag = Flag(value);
        }
        // Advances on a mismatch too, so one wrong line does not shift the ones after it.
        ++s.testIndex;
        return;
    }
    ActionKey(*s.currentAction, key, value);
}

void ActionScriptParser::ParseGroupOverrideLine(TextView line, ActionSet& set)
{
    ParseState& s = State();
    if (std::optional<TextView> name = EntryName(line))
    {
        s.currentGroup = set.FindGroup(*name);
        return;
    }
    TextView key, value;
    if (s.currentGroup && KeyLine(line, key, value) && key == L::KeyGroupFlag)
        s.currentGroup->Flag = Flag(value);
}

void ActionScriptParser::ParseEventLine(TextView eventText, ActionDef* action)
{
    // Arguments cannot contain spaces: a fourth field makes the whole event be dropped without a
    // message.
    std::vector<TextView> f = Fields(eventText);
    if (f.size() < 2 || f.size() > 3 || !action)
        return;
    const int32_t tick = ParseInt(f[1]);
    ActionEvent event;
    event.KindName = Text(f[0]);
    Text argument = f.size() == 3 ? Text(f[2]) : Text();
    // Doubled as unsigned, since signed overflow would be undefined: 15 becomes 30 and -3 becomes
    // -6.
    event.Tick = State().ticksAreFinal ? tick : static_cast<int32_t>(static_cast<uint32_t>(tick) << 1);
    try
    {
        event.Data = DataObjectRegistry::Create(event.KindName, &argument);
    }
    catch (const DuplicateKeyError&)
    {
        Warn("a key stands twice in the event's argument text; the event is skipped");
        return;
    }
    event.ArgumentText = State().keepArgumentText ? std::optional<Text>(std::move(argument))
                                                  : DataObjectRegistry::ToText(event.Data.get());
    action->AddEvent(std::move(event));
}

void ActionScriptParser::AddEventToNamedTests(ActionSet& set, TextView testName, TextView kindName, int32_t tick,
                                              NullableText argumentText)
{
    // An action with two tests of that name gets two events, each with a Data object of its own.
    // The tick is taken as given, without doubling, and the events are appended unsorted, so call
    // SortEvents afterwards where order matters.
    for (const auto& action : set.Actions())
        for (const auto& test : action->Tests())
        {
            const Text* name = test->GetNamedTestName();
            if (!name || *name != testName)
                continue;
            ActionEvent event;
            event.KindName = Text(kindName);
            if (argumentText)
                event.ArgumentText = *argumentText;
            event.Tick = tick;
            event.Data = DataObjectRegistry::Create(kindName, argumentText);
            action->AddEvent(std::move(event));
        }
}

} // namespace zz::game
