/*
 * Turns keyboard, keypad and joystick input into action bits and stick vectors. SelectLayout or
 * Configure fills the binding tables, then each Update polls them through the current
 * IControllerInput, moves the old bits to previous and rebuilds current starting from forced. The
 * input source, the reset handler and the action callbacks are shared by all controllers through
 * file-level state. InputBits maps button and mode names to the same bit numbering.
 */
#include "game/data/controller/Controllers.h"

#include <cmath>
#include <unordered_map>

#include "engine-api/Application.h"
#include "engine-api/Input.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{

constexpr int32_t kIPhonePlayer = 8;
constexpr float kDeadZone = 0.25f;
constexpr float kStrongAim = 0.707f;

// The engine's input. Axis names become managed strings once each, held by
// a handle, so polling allocates nothing after the first frame.
class EngineControllerInput final : public IControllerInput
{
public:
    bool GetKey(int32_t keyCode) override { return ZazavEngine::Input::GetKeyInt(keyCode); }
    float GetAxis(const std::string& axisName) override
    {
        auto it = names_.find(axisName);
        if (it == names_.end())
        {
            script::String* s = script::StringNew(axisName.c_str());
            it = names_.emplace(axisName, script::GCHandleNew(s, false)).first;
        }
        // The string is fetched through its handle at each call; the map itself holds no string
        // pointers.
        return ZazavEngine::Input::GetAxis(static_cast<script::String*>(script::GCHandleGetTarget(it->second)));
    }
    bool IsIosPlayer() override { return ZazavEngine::Application::get_platform() == kIPhonePlayer; }

private:
    std::unordered_map<std::string, script::GCHandle> names_;
};

EngineControllerInput g_EngineInput;
IControllerInput* g_Input = &g_EngineInput;

GameInput::Handler g_ResetHandler = nullptr;
void* g_ResetContext = nullptr;
std::array<ActionSourceCallback, 32> g_Sources{};

void Warn(const std::string& text)
{
    LogKernelWarning(WidenAscii(text));
}

// The index in this array is the joystick kind and also picks the row of kLayouts, so both must
// keep the same order.
const char* const kKindNames[3] = {"XInputPad", "DualShockPad", "GenericPad"};

// Per kind: 0, 1 left stick axes; 3, 4 right stick axes; 7, 8 trigger axes;
// 9, 10, 11 buttons of bits 6, 5, 7; 13, 14 of bits 9, 10; 15, 16 of 18, 17.
const JoystickController::Layout kLayouts[3] = {
    {1, 2, 0, 4, 5, 0, 0, 9, 10, 2, 0, 3, 0, 4, 5, 6, 7, 0, 0},
    {1, 2, 0, 3, 6, 0, 0, 4, 5, 0, 1, 2, 0, 4, 5, 8, 9, 0, 0},
    {1, 2, 0, 3, 4, 0, 0, 5, 6, 2, 1, 0, 0, 4, 5, 6, 7, 0, 0},
};

} // namespace

IControllerInput& IControllerInput::Get()
{
    return *g_Input;
}

IControllerInput* IControllerInput::Set(IControllerInput* input)
{
    // The built-in input is reported as null, and Set takes null to mean the built-in input, so
    // passing the result back to Set restores the earlier state.
    IControllerInput* previous = g_Input == &g_EngineInput ? nullptr : g_Input;
    g_Input = input != nullptr ? input : &g_EngineInput;
    return previous;
}

void GameInput::ResetAll()
{
    if (g_ResetHandler != nullptr)
        g_ResetHandler(g_ResetContext);
}

void GameInput::SetResetHandler(Handler handler, void* context)
{
    g_ResetHandler = handler;
    g_ResetContext = context;
}

void ActionSources::Set(int32_t bitIndex, ActionSourceCallback callback)
{
    // The mask keeps the index inside the 32 slots, so 33 lands in slot 1.
    g_Sources[static_cast<size_t>(bitIndex & 31)] = callback;
}
ActionSourceCallback ActionSources::Get(int32_t bitIndex)
{
    return g_Sources[static_cast<size_t>(bitIndex & 31)];
}

float StickVector::Length() const
{
    return std::sqrt(x * x + y * y);
}

// --- InputBindingSet

std::string InputBindingSet::AxisName(int32_t number, int32_t axis)
{
    // Number 2 and axis 3 give Joy2Axis3, the name the input is later polled with.
    return "Joy" + std::to_string(number) + "Axis" + std::to_string(axis);
}

void InputBindingSet::LoadStandard(int32_t player)
{
    // Both tables are emptied first, so loading again does not stack a second set of bindings.
    keys.clear();
    axes.clear();
    struct Row
    {
        int32_t bit, key, joyKey, hint;
    };
    static const Row rows[] = {
        {0, 273, 0, 0},   {1, 274, 0, 2},     {2, 276, 0, 3},     {3, 275, 0, 1},    {7, 32, 344, 4},  {5, 115, 342, 7},
        {6, 100, 345, 6}, {8, 113, 0, 16},    {9, 119, 0, 18},    {10, 101, 0, 19},  {11, 114, 0, 17}, {8, 113, 338, 8},
        {9, 119, 339, 9}, {10, 101, 340, 20}, {11, 114, 341, 21}, {17, 27, 330, 10},
    };
    // The callback is looked up now, so one set in ActionSources later is not seen until the
    // layout is loaded again.
    for (const Row& r : rows)
        keys.push_back({1u << r.bit, r.key, r.joyKey, r.hint, ActionSources::Get(r.bit)});
    // Update copies axes 1 and 2 into the stick as well; axes 3 and 4 only set bits.
    axes.push_back({1u << 2, 1u << 3, 1, AxisName(player, 1)});
    axes.push_back({1u << 0, 1u << 1, 2, AxisName(player, 2)});
    axes.push_back({1u << 10, 1u << 11, 3, AxisName(player, 3)});
    axes.push_back({1u << 8, 1u << 9, 4, AxisName(player, 4)});
}

void InputBindingSet::LoadKeypad()
{
    keys.clear();
    axes.clear();
    static const std::pair<int32_t, int32_t> rows[] = {{0, 261}, {1, 258}, {2, 257}, {3, 259}, {7, 44}, {5, 117},
                                                       {6, 105}, {8, 54},  {9, 55},  {10, 56}, {11, 57}};
    // Keypad bindings carry no joystick key and no callback, and the axis table stays empty, so
    // this layout yields key bits only.
    for (const auto& [bit, key] : rows)
        keys.push_back({1u << bit, key, 0, 23, nullptr});
}

// --- KeyboardController

void KeyboardController::SelectLayout(int32_t index)
{
    // Players count from 1 and indexes from 0. Index 0 gets the standard layout and any other
    // index the keypad.
    player = index + 1;
    if (index == 0)
        bindings.LoadStandard(1);
    else
        bindings.LoadKeypad();
}

void KeyboardController::Reset()
{
    stick = {};
    current = 0;
    // forced has to go too, because Update starts from it and would bring the bits back. previous
    // is left alone; the next Update overwrites it with the cleared current.
    forced = 0;
    GameInput::ResetAll();
}

void KeyboardController::Update()
{
    IControllerInput& input = IControllerInput::Get();
    // The old bits are saved before current is rebuilt, so comparing the two shows what changed in
    // this update.
    previous = current;
    current = forced;
    for (const KeyBinding& k : bindings.keys)
        if (input.GetKey(k.keyCode))
            current |= k.bit;
    stick = {};
    // With opposite keys held, bit value 4 wins over 8, and below 1 wins over 2.
    if (current & 4u)
        stick.x = 1.0f;
    else if (current & 8u)
        stick.x = -1.0f;
    if (current & 1u)
        stick.y = 1.0f;
    else if (current & 2u)
        stick.y = -1.0f;
    // The axes are polled only on the iOS player; elsewhere the keys alone decide the bits and the
    // stick.
    if (!input.IsIosPlayer())
        return;
    for (const AxisBinding& a : bindings.axes)
    {
        float v = input.GetAxis(a.axisName);
        if (v < -kDeadZone)
            current |= a.negBit;
        else if (v > kDeadZone)
            current |= a.posBit;
        // The raw value replaces what the keys gave, even inside the dead zone: 0.1 sets no bit
        // but still becomes the stick's component.
        if (a.axisIndex == 2)
            stick.y = v;
        else if (a.axisIndex == 1)
            stick.x = v;
    }
}

// --- JoystickController

int32_t JoystickController::KindFromName(const std::string* name)
{
    if (name == nullptr)
        throw NullReferenceError("JoystickController.KindFromName: no name");
    for (int32_t k = 0; k < 3; ++k)
        if (*name == kKindNames[k])
            return k;
    Warn("Unknown joystick kind: " + *name);
    // 3 is one past the last kind, so LayoutFor returns null for it and Configure falls back to
    // the first layout.
    return 3;
}

const JoystickController::Layout* JoystickController::LayoutFor(int32_t kind)
{
    return kind >= 0 && kind < 3 ? &kLayouts[kind] : nullptr;
}

void JoystickController::AddButton(int32_t joystickNumber, int32_t button, int32_t bitIndex)
{
    // Each joystick has a block of 20 key codes: joystick 1, button 2 gives 330 + 20 + 2 = 352.
    buttons.push_back({1u << (bitIndex & 31), 330 + 20 * joystickNumber + button});
}

void JoystickController::Configure(const std::string* name)
{
    // The joystick number must be set before this call, since it is built into the axis names and
    // key codes below. An unknown name logs two warnings, one from KindFromName and one here.
    int32_t kind = KindFromName(name);
    const Layout* layout = LayoutFor(kind);
    if (layout == nullptr)
    {
        Warn(std::to_string(kind) + ": no joystick layout, the first one is used");
        layout = &kLayouts[0];
    }
    const Layout& t = *layout;
    // Update relies on this order: left x, left y, right x, right y.
    axisNames = {AxisName(joystick, t[0]), AxisName(joystick, t[1]), AxisName(joystick, t[3]),
                 AxisName(joystick, t[4])};
    buttons.clear();
    axisButtons.clear();
    AddButton(joystick, t[11], 7);
    AddButton(joystick, t[9], 6);
    AddButton(joystick, t[10], 5);
    // Both directions carry the same bit, so a trigger axis sets it at either end of its travel.
    axisButtons.push_back({1u << 8, 1u << 8, AxisName(joystick, t[7])});
    axisButtons.push_back({1u << 11, 1u << 11, AxisName(joystick, t[8])});
    AddButton(joystick, t[13], 9);
    AddButton(joystick, t[14], 10);
    AddButton(joystick, t[16], 17);
    AddButton(joystick, t[15], 18);
}

void JoystickController::ResetState()
{
    // Unlike Reset, this also clears previous and the frame counters, but it keeps forced and does
    // not run the game-wide reset.
    previous = 0;
    current = 0;
    stick = {};
    rightStick = {};
    strongAimFrames = 0;
    rightStickFrames = 0;
}

void JoystickController::Reset()
{
    stick = {};
    rightStick = {};
    current = 0;
    forced = 0;
    GameInput::ResetAll();
}

void JoystickController::Update()
{
    IControllerInput& input = IControllerInput::Get();
    auto read = [&](const std::string& name, bool invert)
    {
        // An axis without a name reads as 0 and the input is not asked.
        float v = name.empty() ? 0.0f : input.GetAxis(name);
        return invert ? -v : v;
    };
    stick = {read(axisNames[0], invertX), read(axisNames[1], invertY)};
    rightStick = {read(axisNames[2], invertX), read(axisNames[3], invertY)};
    // forced is merged into previous as well, so a bit forced since the last update is in both
    // sets and does not look newly pressed.
    previous = current | forced;
    current = forced;

    float rightLength = rightStick.Length();
    if (rightLength > kDeadZone)
    {
        // The first frame outside the dead zone keeps its raw length; from the second on the
        // vector is scaled to length 1. (0.3, 0.4) stays as it is once, then becomes (0.6, 0.8).
        if (rightStickFrames >= 1)
        {
            rightStick.x /= rightLength;
            rightStick.y /= rightLength;
        }
        // While it is outside the dead zone, the right stick takes the place of the left one.
        stick = rightStick;
        ++rightStickFrames;
    }
    else
    {
        rightStickFrames = 0;
    }

    if (stick.Length() > kDeadZone)
    {
        bool skipBits = false;
        // rightStick may already be scaled to length 1 here, so from the second frame even a light
        // push counts as strong.
        if (rightStick.Length() > kStrongAim)
        {
            // The counter stops at 5. Strong frames 1 and 2 pass, 3 and 4 are suppressed, and from
            // 5 on they pass again until the aim weakens and the count restarts.
            if (strongAimFrames <= 4)
                ++strongAimFrames;
            if (strongAimFrames == 3 || strongAimFrames == 4)
            {
                // Only the stick and its direction bits are dropped; rightStick, the forced bits
                // and the buttons below are kept.
                stick = {};
                skipBits = true;
            }
        }
        else
        {
            strongAimFrames = 0;
        }
        if (!skipBits)
        {
            // The bits follow the physical push, not the inverted value. A raw x of -1 sets bit
            // value 4 either way: uninverted it is below the dead zone, inverted it is 1 and takes
            // the other branch.
            if (stick.x < -kDeadZone)
                current |= invertX ? 8u : 4u;
            else if (stick.x > kDeadZone)
                current |= invertX ? 4u : 8u;
            if (stick.y < -kDeadZone)
                current |= invertY ? 2u : 1u;
            else if (stick.y > kDeadZone)
                current |= invertY ? 1u : 2u;
        }
    }
    else
    {
        strongAimFrames = 0;
    }

    for (const JoyAxisButtonBinding& a : axisButtons)
    {
        float v = input.GetAxis(a.axisName);
        // Only the exact end values count, so a trigger at 0.99 sets nothing.
        if (v == -1.0f)
            current |= a.negBit;
        else if (v == 1.0f)
            current |= a.posBit;
    }
    for (const JoyButtonBinding& b : buttons)
        if (input.GetKey(b.keyCode))
            current |= b.bit;
}

// --- InputBits

// 21 cases; cases 4, 5 and 6 have two names each.
const char* const InputBits::kButtonNames[24] = {
    "Left",   "Right",  "Up",     "Down", "Jump",   "Special", "Attack", "Fire",   "Guard", "Block",  "Dash", "Skill1",
    "Skill2", "Skill3", "Skill4", "Item", "Target", "Camera",  "Lock",   "Assist", "Menu",  "Cancel", "Chat", "Emote",
};

int32_t InputBits::BitIndexFromName(const std::string* name)
{
    if (name == nullptr)
        return 4;
    static const int32_t caseOf[24] = {0, 1,  2,  3,  4,  4,  5,  5,  6,  6,  7,  8,
                                       9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (int32_t i = 0; i < 24; ++i)
    {
        if (*name != kButtonNames[i])
            continue;
        // The position in the name table becomes a case number, which is the bit index except for
        // cases 0 to 3, 19 and 20. Skill1 is at position 11, case 8 and bit 8; Chat is at 22, case
        // 19 and bit 21.
        int32_t c = caseOf[i];
        switch (c)
        {
        case 0:
            return 2;
        case 1:
            return 3;
        case 2:
            return 0;
        case 3:
            return 1;
        case 19:
            return 21;
        case 20:
            return 22;
        default:
            return c;
        }
    }
    return 4;
}

uint32_t InputBits::BitMaskFromName(const std::string* name)
{
    if (name == nullptr)
        return 0;
    // The name is matched here first because BitIndexFromName answers 4 for unknown names, which
    // would turn into mask 16 instead of 0.
    for (const char* n : kButtonNames)
        if (*name == n)
            return 1u << BitIndexFromName(name);
    return 0;
}

int32_t InputBits::ModeFromName(const std::string* name)
{
    if (name == nullptr)
        return 0;
    static const std::pair<const char*, int32_t> modes[] = {{"Press", 0}, {"Hold", 2}, {"Toggle", 3}, {"Repeat", 1}};
    for (const auto& [n, mode] : modes)
        if (*name == n)
            return mode;
    // An unknown name falls back to the mode of Press.
    return 0;
}

const std::vector<std::pair<int32_t, uint32_t>>& InputBits::KeyBitPairs()
{
    // Each pair is a key code and its mask, matching the rows in LoadStandard: 115 is bit 5 there
    // and 32 here. A change to one table needs the same change in the other.
    static const std::vector<std::pair<int32_t, uint32_t>> pairs = {{276, 4}, {275, 8},  {274, 2},
                                                                    {273, 1}, {115, 32}, {100, 64}};
    return pairs;
}

} // namespace zz::game
