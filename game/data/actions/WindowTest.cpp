/*
 * Reads, writes and checks the window record of the scripts, with the name tables it needs. On
 * reading, Serialize turns the slot and mode texts into numbers and brings old frame counts to
 * ticks. GetSlot and Validate rely on the slot resolved there, while the tick fields are derived
 * separately by RecomputeTicks.
 */
#include "game/data/actions/WindowTest.h"

#include <algorithm>
#include <string>

#include "game/data/KeyValueArchive.h"
#include "game/data/actions/ActionScriptParser.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{

namespace
{
struct SlotName
{
    const char16_t* name;
    int32_t number;
};
// Number 4 stands for "absent" and is no slot's.
constexpr SlotName kSlots[] = {
    {u"Body", 0}, {u"Head", 1}, {u"HandL", 2}, {u"HandR", 3}, {u"FootL", 5}, {u"FootR", 6}, {u"Weapon", 7},
};

// For error messages: each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives
// two.
std::string Narrow(TextView text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
} // namespace

int32_t ModeNameParser::Parse(TextView text)
{
    for (int32_t i = 0; i < 4; ++i)
        if (text == kNames[i])
            return i;
    return 0;
}

bool SlotNameTable::Contains(TextView name)
{
    return std::any_of(std::begin(kSlots), std::end(kSlots), [&](const SlotName& s) { return name == s.name; });
}

int32_t SlotNameTable::Get(TextView name)
{
    for (const SlotName& s : kSlots)
        if (name == s.name)
            return s.number;
    return kAbsent;
}

Text ArchiveEnumNames<WindowMode>::Name(WindowMode mode)
{
    const int32_t i = static_cast<int32_t>(mode);
    // The range test keeps a stray value from indexing past the four names; 7 comes out as the
    // text "7".
    return i >= 0 && i < 4 ? Text(ModeNameParser::kNames[i]) : DecimalText(i);
}

Text WindowTest::Describe() const
{
    return GetTypeName() + Text(kDescribeFormat) + SlotName;
}

// Serialize in this class leaves the tick fields alone, so run this after a read or after changing
// a frame.
void WindowTest::RecomputeTicks()
{
    tickA = ScaleFrames(FrameA);
    tickB = ScaleFrames(FrameB);
    tickC = ScaleFrames(FrameC);
}

void WindowTest::CollectResources(std::vector<Text>& names) const
{
    if (std::find(names.begin(), names.end(), ResourceName) == names.end())
        names.push_back(ResourceName);
}

void WindowTest::Validate(const std::vector<std::vector<Text>>& slotEntries) const
{
    if (!slotKnown)
        return;
    // The sign is tested before the cast, since a negative slot would turn into a huge size_t.
    const bool present = slot >= 0 && static_cast<size_t>(slot) < slotEntries.size();
    if (present)
    {
        const auto& entry = slotEntries[static_cast<size_t>(slot)];
        if (std::find(entry.begin(), entry.end(), ResourceName) != entry.end())
            return;
    }
    const std::string message = "WindowTest: slot " + Narrow(SlotName) + " (" + std::to_string(slot) + ") " +
                                (present ? "does not hold " : "is missing for ") + Narrow(ResourceName);
    throw InvalidOperationError(message);
}

void WindowTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, kSlotKey, SlotName);
    if (archive.IsReading())
    {
        // Read as raw text so that a missing or unknown mode becomes Always through the parser.
        const Text* raw = archive.TryGetRaw(TextView(kModeKey));
        Mode = static_cast<WindowMode>(ModeNameParser::Parse(raw != nullptr ? TextView(*raw) : TextView()));
        slotKnown = SlotNameTable::Contains(SlotName);
        // An unknown name leaves the old number in place; GetSlot hides it by answering
        // kUnknownSlot.
        if (slotKnown)
            slot = SlotNameTable::Get(SlotName);
    }
    else
        KeyValueArchive::SerializeField(archive, kModeKey, Mode);
    KeyValueArchive::SerializeField(archive, ActionScriptLiterals::KeyTrigger, ResourceName);
    KeyValueArchive::SerializeField(archive, kFrameAKey, FrameA);
    KeyValueArchive::SerializeField(archive, kFrameBKey, FrameB);
    KeyValueArchive::SerializeField(archive, kFrameCKey, FrameC);
    // The name hash registry: the first name under a hash stays.
    NameHashTable::Register(ResourceName);

    // False on reading, so data without the marker stays unmarked and is doubled below. True on
    // writing, so the marker is saved and the frames stay as they are.
    bool marked = !archive.IsReading();
    KeyValueArchive::SerializeField(archive, ActionScriptLiterals::OptionTicksAreFinal, marked);
    if (marked)
        return;
    // Unmarked frames 6, -1, 10 become 12, -1, 20. Once saved with the marker they are not doubled
    // again. Shifting as unsigned makes oversized values wrap instead of overflowing a signed
    // integer.
    for (int32_t* frame : {&FrameA, &FrameB, &FrameC})
        if (*frame != -1)
            *frame = static_cast<int32_t>(static_cast<uint32_t>(*frame) << 1);
}

} // namespace zz::game
