#pragma once
// ButtonTracker: one player's per-tick input word turned into per-button
// phases (just pressed, held for n ticks, just released, up) for bits 0..22;
// bits 23..31 are never tracked. The battle set-up registers one tracker per
// player in the static registry; the fixed tick sets each word, then TickAll
// updates every tracker once, before the units read the phases. Only the
// previous word of each tracker belongs in the snapshot.
//
// Bits of the battle input word: 0-3 up, down, left, right; 4-6 and 8-11
// action buttons; 12, 21 and 22 the group buttons; 13-15 the slot buttons.
// Main thread only; a tick allocates nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zz::game
{
class GameBinaryWriter;
class GameBinaryReader;
class ITeam;

enum class ButtonPhase : int32_t
{
    Pressed = 0,  // down this tick, up the tick before
    Held = 1,     // down this tick and the tick before
    Released = 2, // up this tick, down the tick before
    Up = 3,       // up both ticks
};

struct ButtonState
{
    int32_t pressTick = 0;
    ButtonPhase phase = ButtonPhase::Up;
    int32_t heldTicks = 0;
};

struct ButtonEntry
{
    int32_t index = 0;
    int32_t mask = 0;
    ButtonState state;
};

// The button masks by name (a flags enumeration over the word's bits).
enum ButtonMask : int32_t
{
    kButtonUp = 0x1,
    kButtonDown = 0x2,
    kButtonLeft = 0x4,
    kButtonRight = 0x8,
    kButtonActionA = 0x10,
    kButtonActionB = 0x20,
    kButtonActionC = 0x40,
    kButtonActionD = 0x100,
    kButtonActionE = 0x200,
    kButtonActionF = 0x400,
    kButtonActionG = 0x800,
    kButtonGroup = 0x1000,
    kButtonSlot0 = 0x2000,
    kButtonSlot1 = 0x4000,
    kButtonSlot2 = 0x8000,
    kButtonGroupLeft = 0x200000,
    kButtonGroupRight = 0x400000,
};

class ButtonTracker
{
public:
    static constexpr int32_t kTrackedButtons = 23;
    using Registry = std::vector<std::shared_ptr<ButtonTracker>>;

    ButtonTracker() = default;
    virtual ~ButtonTracker() = default;

    // A new tracker with its 23 entries.
    static std::shared_ptr<ButtonTracker> Create();
    static void Register(std::shared_ptr<ButtonTracker> tracker);
    static void ClearAll();
    static const Registry& GetRegistry();
    // Update on every registered tracker, in registration order; one
    // registered during the pass is updated in it.
    static void TickAll();
    static void WriteAll(GameBinaryWriter& writer);
    static void ReadAll(GameBinaryReader& reader);
    // The battle's teardown notification, then (the caller) ClearAll.
    static void BroadcastTeardown();
    static void BroadcastA();
    // BroadcastTeardown under the player controller's name.
    static void ReleaseAll() { BroadcastTeardown(); }
    static void DescribeAll(std::string& text);
    // The battle set-up's part: the registry emptied, then one tracker per
    // team in order, handed to the team (Team.SetButtonTracker) and registered.
    static void SetUpTeams(std::span<ITeam* const> teams);

    static int32_t MaskOf(int32_t index) { return static_cast<int32_t>(1u << (index & 31)); }
    static bool IsDirectional(int32_t word) { return (word & 0xF) != 0; }

    // currentWord 0; 23 fresh entries in bit order; previousWord kept.
    void Init();
    void Update();
    void Update(int32_t tick);

    int32_t GetWord() const { return currentWord; }
    int32_t GetLowWord() const { return currentWord & 0x1FFFF; }
    void SetWord(int32_t word) { currentWord = word; }
    const std::vector<ButtonEntry>& GetEntries() const { return entries; }
    int32_t GetPreviousWord() const { return previousWord; }
    // The entry at that list index; outside 0..22 the index error.
    bool IsPressed(int32_t index) const;
    bool AnyPressed() const;

    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    void Describe(std::string& text, int32_t depth) const;

    // What a tracker does when the battle ends (nothing by default) and the
    // second notification, which the game never sends.
    virtual void OnTeardown() {}
    virtual void OnBroadcastA() {}
    virtual const char* TypeName() const { return "ButtonTracker"; }

    int32_t previousWord = 0;
    int32_t currentWord = 0;
    std::vector<ButtonEntry> entries;
};

// The player controller is the button tracker under its other name.
using PlayerController = ButtonTracker;

} // namespace zz::game
