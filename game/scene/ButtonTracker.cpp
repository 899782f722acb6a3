/*
 * Compares each tracker's current input word with the word of its last update and keeps the
 * outcome as one phase per button. A static registry holds the trackers, and the tick, snapshot
 * and broadcast functions walk it in registration order. The word must be set before the update,
 * which ends by storing it as the previous word. A second update in the same tick would therefore
 * turn Pressed into Held.
 */
#include "game/scene/ButtonTracker.h"

#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/TeamLink.h"

namespace zz::game
{
namespace
{
ButtonTracker::Registry& R()
{
    // Built on first use, so registering a tracker doesn't depend on the order in which other
    // statics are initialised.
    static ButtonTracker::Registry registry;
    return registry;
}

void Indent(std::string& text, int32_t depth)
{
    // Two spaces a level, so depth 3 gives six. A negative depth must become 0 before the cast, or
    // it would turn into a huge count.
    text.append(static_cast<size_t>(depth > 0 ? depth * 2 : 0), ' ');
}

const char* ButtonName(int32_t mask)
{
    switch (mask)
    {
    case kButtonUp:
        return "Up";
    case kButtonDown:
        return "Down";
    case kButtonLeft:
        return "Left";
    case kButtonRight:
        return "Right";
    case kButtonActionA:
        return "ActionA";
    case kButtonActionB:
        return "ActionB";
    case kButtonActionC:
        return "ActionC";
    case kButtonActionD:
        return "ActionD";
    case kButtonActionE:
        return "ActionE";
    case kButtonActionF:
        return "ActionF";
    case kButtonActionG:
        return "ActionG";
    case kButtonGroup:
        return "Group";
    case kButtonSlot0:
        return "Slot0";
    case kButtonSlot1:
        return "Slot1";
    case kButtonSlot2:
        return "Slot2";
    case kButtonGroupLeft:
        return "GroupLeft";
    case kButtonGroupRight:
        return "GroupRight";
    default:
        // Tracked bits 7 and 16 to 20 have no name. Null makes Describe print the mask as a
        // number, 128 for bit 7.
        return nullptr;
    }
}

const char* PhaseName(ButtonPhase phase)
{
    switch (phase)
    {
    case ButtonPhase::Pressed:
        return "Pressed";
    case ButtonPhase::Held:
        return "Held";
    case ButtonPhase::Released:
        return "Released";
    case ButtonPhase::Up:
        return "Up";
    }
    return "?";
}
} // namespace

std::shared_ptr<ButtonTracker> ButtonTracker::Create()
{
    auto tracker = std::make_shared<ButtonTracker>();
    tracker->Init();
    return tracker;
}

void ButtonTracker::Register(std::shared_ptr<ButtonTracker> tracker)
{
    R().push_back(std::move(tracker));
}

void ButtonTracker::ClearAll()
{
    R().clear();
}

const ButtonTracker::Registry& ButtonTracker::GetRegistry()
{
    return R();
}

void ButtonTracker::TickAll()
{
    // Read once, so all trackers updated in this pass stamp their presses with the same tick.
    int32_t tick = GameTime::GetSimTime().GetTick();
    Registry& r = R();
    // The count is read again before each element.
    for (size_t i = 0; i < r.size(); ++i)
        r[i]->Update(tick);
}

void ButtonTracker::WriteAll(GameBinaryWriter& writer)
{
    // One int32 per tracker, with no count or identity: three trackers write three words. ReadAll
    // restores them properly only if the same number of trackers is registered in the same order.
    for (const auto& t : R())
        t->Write(writer);
}

void ButtonTracker::ReadAll(GameBinaryReader& reader)
{
    for (const auto& t : R())
        t->Read(reader);
}

void ButtonTracker::BroadcastTeardown()
{
    Registry& r = R();
    // An index stays usable if an override registers another tracker during the pass, where a
    // reallocation would break an iterator.
    for (size_t i = 0; i < r.size(); ++i)
        r[i]->OnTeardown();
}

void ButtonTracker::BroadcastA()
{
    Registry& r = R();
    for (size_t i = 0; i < r.size(); ++i)
        r[i]->OnBroadcastA();
}

void ButtonTracker::DescribeAll(std::string& text)
{
    text = "button trackers: " + std::to_string(R().size()) + " registered\n";
}

void ButtonTracker::SetUpTeams(std::span<ITeam* const> teams)
{
    // Emptied first, so trackers of an earlier set-up aren't ticked or written along with the new
    // ones.
    ClearAll();
    for (ITeam* team : teams)
    {
        // A skipped team leaves no gap in the registry: with teams A, null, B, the tracker of B
        // sits at index 1, not 2.
        if (team == nullptr)
            continue;
        std::shared_ptr<ButtonTracker> tracker = Create();
        // The team takes its share before the move below empties the local pointer.
        team->SetButtonTracker(tracker);
        Register(std::move(tracker));
    }
}

void ButtonTracker::Init()
{
    currentWord = 0;
    entries.clear();
    entries.reserve(kTrackedButtons);
    for (int32_t i = 0; i < kTrackedButtons; ++i)
        entries.push_back({i, MaskOf(i), ButtonState{}});
}

void ButtonTracker::Update()
{
    Update(GameTime::GetSimTime().GetTick());
}

void ButtonTracker::Update(int32_t tick)
{
    // Example: previous 0x10 and current 0x30 make ActionA (0x10) Held and ActionB (0x20) Pressed.
    // With current 0 on the next update both become Released, and on the one after that Up.
    const int32_t current = currentWord;
    const int32_t previous = previousWord;
    for (ButtonEntry& e : entries)
    {
        ButtonState& s = e.state;
        if ((current & e.mask) == 0)
        {
            s.phase = (previous & e.mask) != 0 ? ButtonPhase::Released : ButtonPhase::Up;
            // Only the hold count goes back to 0; pressTick stays, so a released button still
            // tells when it last went down.
            s.heldTicks = 0;
        }
        else if ((previous & e.mask) != 0)
        {
            s.phase = ButtonPhase::Held;
            // Unsigned subtraction wraps where a signed one could overflow. A press at tick 100
            // counts 3 at tick 103.
            s.heldTicks = static_cast<int32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(s.pressTick));
        }
        else
        {
            s.phase = ButtonPhase::Pressed;
            s.pressTick = tick;
        }
    }
    // The baseline for the next update; without it a button kept down would be Pressed on each
    // tick and never Held.
    previousWord = current;
}

bool ButtonTracker::IsPressed(int32_t index) const
{
    // Checked against the list itself, so a tracker that was constructed but not initialised has
    // no entries and throws for any index.
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        throw IndexOutOfRangeError("ButtonTracker: entry index " + std::to_string(index) + " is out of range");
    return entries[static_cast<size_t>(index)].state.phase == ButtonPhase::Pressed;
}

bool ButtonTracker::AnyPressed() const
{
    for (const ButtonEntry& e : entries)
        if (e.state.phase == ButtonPhase::Pressed)
            return true;
    return false;
}

void ButtonTracker::Write(GameBinaryWriter& writer) const
{
    writer.WriteInt32(previousWord);
}

void ButtonTracker::Read(GameBinaryReader& reader)
{
    // The entries keep their phases until the next Update compares the current word with the
    // restored one.
    previousWord = reader.ReadInt32();
}

void ButtonTracker::Describe(std::string& text, int32_t depth) const
{
    Indent(text, depth);
    text += "tracker: ";
    text += TypeName();
    // Printed in decimal, so the word 0x11 reads 17.
    text += " word: " + std::to_string(currentWord) + "\n";
    Indent(text, depth);
    text += "directional: ";
    text += IsDirectional(currentWord) ? "True" : "False";
    text += "\n";
    Indent(text, depth);
    text += "buttons:\n";
    for (const ButtonEntry& e : entries)
    {
        Indent(text, depth + 1);
        const char* name = ButtonName(e.mask);
        text += "button: ";
        text += name != nullptr ? std::string(name) : std::to_string(e.mask);
        text += " phase: ";
        text += PhaseName(e.state.phase);
        text +=
            " held: " + std::to_string(e.state.heldTicks) + " pressed at: " + std::to_string(e.state.pressTick) + "\n";
    }
}

} // namespace zz::game
