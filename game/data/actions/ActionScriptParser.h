#pragma once
// The action script text format and its parser. A character's actions are
// up to three texts, parsed in order into one ActionSet. Line oriented:
// lines are split at line feeds and trimmed; a line starting with "//" is
// a comment; a section header line selects one of nine sections; in every
// section "[name]" opens an entry; key lines are "key value" (exactly two
// fields split at single spaces); "?Kind" opens a test block
// "{ key value ... }" of an ability test kind; "@Kind tick [args]" is an
// event whose data object the registry builds from keyed text.
//
//   ==options==        [TicksAreFinal] [KeepArgumentText]
//   ==actions==        [Name], PairX/PairY int, FlagA/FlagB flag, tests, events
//   ==groups==         [Name], Enabled flag, Member action
//   ==links==          [Action], Target action, Trigger text
//   ==selflinks==      [Action], Trigger text
//   ==parameters==     [Name], Value int, Text text
//   ==tags==           [Name]
//   ==action-overrides== [Action], ?Kind flag (by position), the action keys
//   ==group-overrides==  [Group], Enabled flag
//
// Each Load starts with fresh parse state (entries, open block, test
// index); texts of one asset share it, options excepted, which each text
// resets. Ticks are doubled unless TicksAreFinal. A bad integer raises the
// format (or overflow) error naming asset and line, and the load fails; a
// key given twice in keyed text is reported with asset and line and the
// line or block is skipped; a block still open at the end of an asset is
// reported once. Warnings go to the shared warning sink. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "game/data/actions/ActionSet.h"

namespace zz::game
{

// The texts of one action set asset, as the loader reads them.
struct ActionSetSource
{
    Text Name; // the asset's name
    std::optional<Text> ScriptA;
    std::optional<Text> ScriptB;
    std::optional<Text> ScriptC;
    std::optional<std::vector<uint8_t>> ShapeBytes;
};

struct ActionScriptLiterals
{
    static constexpr char16_t SectionHeader1[] = u"==options==";
    static constexpr char16_t SectionHeader2[] = u"==actions==";
    static constexpr char16_t SectionHeader3[] = u"==groups==";
    static constexpr char16_t SectionHeader4[] = u"==links==";
    static constexpr char16_t SectionHeader5[] = u"==selflinks==";
    static constexpr char16_t SectionHeader6[] = u"==parameters==";
    static constexpr char16_t SectionHeader7[] = u"==tags==";
    static constexpr char16_t SectionHeader8[] = u"==action-overrides==";
    static constexpr char16_t SectionHeader9[] = u"==group-overrides==";
    static constexpr char16_t CommentPrefix[] = u"//";
    static constexpr char16_t EntryOpen[] = u"[";
    static constexpr char16_t EntryClose[] = u"]";
    static constexpr char16_t TestPrefix = u'?';
    static constexpr char16_t EventPrefix = u'@';
    static constexpr char16_t OptionTicksAreFinal[] = u"TicksAreFinal";
    static constexpr char16_t OptionKeepArgumentText[] = u"KeepArgumentText";
    static constexpr char16_t KeyPairX[] = u"PairX";
    static constexpr char16_t KeyPairY[] = u"PairY";
    static constexpr char16_t KeyFlagA[] = u"FlagA";
    static constexpr char16_t KeyFlagB[] = u"FlagB";
    // The state's tag, which gives the actor its action kind.
    static constexpr char16_t KeyTag[] = u"Tag";
    static constexpr char16_t KeyGroupFlag[] = u"Enabled";
    static constexpr char16_t KeyGroupMember[] = u"Member";
    static constexpr char16_t KeyLinkTarget[] = u"Target";
    static constexpr char16_t KeyTrigger[] = u"Trigger";
    static constexpr char16_t KeyParameterValue[] = u"Value";
    static constexpr char16_t KeyParameterText[] = u"Text";
    static constexpr char16_t TrueText[] = u"true";
    static constexpr char16_t LineEnd[] = u"\n";
    static constexpr char16_t TestTypeSuffix[] = u"Test";
    static constexpr char16_t AssetNameSuffix[] = u"_Actions";
};

class ActionScriptParser
{
public:
    // A fresh set named after the asset (AssetNameSuffix removed), its
    // texts parsed in order, every event's ArgumentText rewritten from its
    // Data and the events sorted. False (and no set) for a null source.
    static bool Load(const ActionSetSource* source, std::shared_ptr<ActionSet>& set);
    static void Parse(TextView text, ActionSet& set);
    static void ParseOverrides(TextView text, ActionSet& set);
    static void ResetOptions();
    static void ParseEventLine(TextView eventText, ActionDef* action);
    static void AddEventToNamedTests(ActionSet& set, TextView testName, TextView kindName, int32_t tick,
                                     NullableText argumentText);

    // The section handlers, each given one trimmed line.
    static void ParseOptionLine(TextView line, ActionSet& set);
    static void ParseActionLine(TextView line, ActionSet& set);
    static void ParseGroupLine(TextView line, ActionSet& set);
    static void ParseLinkLine(TextView line, ActionSet& set);
    static void ParseSelfLinkLine(TextView line, ActionSet& set);
    static void ParseParameterLine(TextView line, ActionSet& set);
    static void ParseTagLine(TextView line, ActionSet& set);
    static void ParseActionOverrideLine(TextView line, ActionSet& set);
    static void ParseGroupOverrideLine(TextView line, ActionSet& set);

    static bool TicksAreFinal();
    static bool KeepArgumentText();
    // Forgets every entry, the open block and the test index (Load does).
    static void ResetState();
};

} // namespace zz::game
