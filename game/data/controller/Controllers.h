#pragma once
// Controller input: KeyboardController (keys through a binding table, and on
// the iOS player named axes) and JoystickController (sticks, triggers and
// buttons of one numbered joystick through one of three layout tables) turn
// physical input into the game's 32 action bits and stick vectors, polled
// once per frame. Both share ControllerState's queries: held, pressed this
// frame, released this frame, and bits forced on from code. InputBits holds
// the bit layout: button names to bits and the fixed key-to-bit list.
//
// Engine input is read through IControllerInput (the engine's Input and
// Application by default; tests install their own). GameInput.ResetAll and
// the per-action source callbacks are small hooks their owners fill.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zz::game
{

class IControllerInput
{
public:
    virtual ~IControllerInput() = default;
    virtual bool GetKey(int32_t keyCode) = 0;
    virtual float GetAxis(const std::string& axisName) = 0;
    virtual bool IsIosPlayer() = 0;

    // Never null: the engine's input until another is installed.
    static IControllerInput& Get();
    // Returns the previous one; nullptr restores the engine's.
    static IControllerInput* Set(IControllerInput* input);
};

// The game input service's reset: a hook its owner sets.
class GameInput
{
public:
    using Handler = void (*)(void* context);
    static void ResetAll();
    static void SetResetHandler(Handler handler, void* context = nullptr);
};

// The callback another input source binds to an action bit.
using ActionSourceCallback = bool (*)();
class ActionSources
{
public:
    static void Set(int32_t bitIndex, ActionSourceCallback callback);
    static ActionSourceCallback Get(int32_t bitIndex);
};

struct StickVector
{
    float x = 0.0f, y = 0.0f;
    float Length() const;
};

struct KeyBinding
{
    uint32_t bit;
    int32_t keyCode;
    int32_t joystickKeyCode; // 0 when none
    int32_t hintIndex;
    ActionSourceCallback source;
};

struct AxisBinding
{
    uint32_t negBit;
    uint32_t posBit;
    int32_t axisIndex; // 1 x, 2 y, others feed bits only
    std::string axisName;
};

struct JoyButtonBinding
{
    uint32_t bit;
    int32_t keyCode;
};

struct JoyAxisButtonBinding
{
    uint32_t negBit;
    uint32_t posBit;
    std::string axisName;
};

class InputBindingSet
{
public:
    void LoadStandard(int32_t player);
    void LoadKeypad();
    static std::string AxisName(int32_t number, int32_t axis);

    std::vector<KeyBinding> keys;
    std::vector<AxisBinding> axes;
};

class ControllerState
{
public:
    StickVector GetStick() const { return stick; }
    uint32_t GetHeld() const { return current; }
    uint32_t GetPressed() const { return (current | forced) & ~previous; }
    uint32_t GetReleased() const { return previous & ~current & ~forced; }
    bool IsHeld(uint32_t mask) const { return (current & mask) != 0; }
    bool IsPressed(uint32_t mask) const { return (~previous & mask & (current | forced)) != 0; }
    bool IsReleased(uint32_t mask) const { return (mask & ~current & ~forced & previous) != 0; }
    void Force(uint32_t mask) { forced |= mask; }
    void Unforce(uint32_t mask) { forced &= ~mask; }

    uint32_t forced = 0;
    uint32_t previous = 0;
    uint32_t current = 0;
    StickVector stick;
};

class KeyboardController : public ControllerState
{
public:
    KeyboardController() { bindings.LoadStandard(1); }
    void SelectLayout(int32_t index);
    void Reset();
    void Update();

    InputBindingSet bindings;
    int32_t player = 1;
};

class JoystickController : public ControllerState
{
public:
    static constexpr int32_t kLayoutSize = 19;
    using Layout = std::array<int32_t, kLayoutSize>;

    static std::string AxisName(int32_t number, int32_t axis) { return InputBindingSet::AxisName(number, axis); }
    void SetJoystick(int32_t index) { joystick = index + 1; }
    // 0, 1 or 2 for the three kind names; otherwise a warning and 3. A null
    // name raises the null-reference error.
    static int32_t KindFromName(const std::string* name);
    static const Layout* LayoutFor(int32_t kind);
    void Configure(const std::string* name);
    void AddButton(int32_t joystickNumber, int32_t button, int32_t bitIndex);
    void ResetState();
    void Reset();
    void Update();
    StickVector GetRightStick() const { return rightStick; }

    std::vector<JoyAxisButtonBinding> axisButtons;
    std::vector<JoyButtonBinding> buttons;
    std::array<std::string, 4> axisNames; // left x, left y, right x, right y
    bool invertX = true;
    bool invertY = true;
    int32_t strongAimFrames = 0;
    int32_t rightStickFrames = 0;
    int32_t joystick = 1;
    StickVector rightStick;
};

class InputBits
{
public:
    static uint32_t BitFor(int32_t i) { return 1u << (i & 31); }
    // 4 for a null or unknown name.
    static int32_t BitIndexFromName(const std::string* name);
    // 0 for a null or unknown name.
    static uint32_t BitMaskFromName(const std::string* name);
    static int32_t ModeFromName(const std::string* name);
    static const std::vector<std::pair<int32_t, uint32_t>>& KeyBitPairs();
    static const char* const kButtonNames[24];
};

} // namespace zz::game
