/*
 * Keeps key, mouse and joystick state and turns it into named axis values. SetKeyState and
 * SetJoystickAxis record raw input, ProcessInput merges the joysticks and advances each InputAxis,
 * and the name queries then pick among the axes that share a name. EndFrame has to come after the
 * frame's queries, since it wipes the pressed and released bits and the mouse delta. The axes are
 * built from a default table whose key names are resolved to codes on construction. The cursor
 * state at the end is separate from all this.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

namespace
{
CursorState* g_CursorState = nullptr;

// One row of the default table; type uses the InputAxis::Type values, and joystick 0 means the
// merged row of all joysticks.
struct DefaultAxis
{
    const char* name;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity, dead, sensitivity;
    bool snap, invert;
    int type, axis, joystick;
};

// Names repeat on purpose: "Horizontal" has a key row and a joystick row, and GetAxis returns
// whichever deflects further.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0, 0, 0},
    {"Vertical", "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0, 0, 0},
    {"Fire1", "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Fire2", "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Fire3", "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Jump", "space", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Mouse X", "", "", "", "", 0, 0, 0.1f, false, false, 1, 0, 0},
    {"Mouse Y", "", "", "", "", 0, 0, 0.1f, false, false, 1, 1, 0},
    {"Mouse ScrollWheel", "", "", "", "", 0, 0, 0.1f, false, false, 1, 2, 0},
    {"Horizontal", "", "", "", "", 0, 0.19f, 1, false, false, 2, 0, 0},
    {"Vertical", "", "", "", "", 0, 0.19f, 1, false, true, 2, 1, 0},
    {"Fire1", "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Fire2", "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Fire3", "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Jump", "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    // The submit and cancel rows, also appended to data of version 1.
    {"Submit", "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Submit", "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
    {"Cancel", "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0, 0, 0},
};
// Index of the first "Submit" row. Rows 0 to 14 come before it, so inserting a row above means
// raising this number.
constexpr int kSubmitCancelFirstRow = 15;
constexpr int kDefaultAxisCount = int(sizeof(kDefaultAxes) / sizeof(kDefaultAxes[0]));

// Appends rows first to end - 1 without looking for names already present. Keys are looked up by
// name here, which is why the key-name map must exist before a manager is constructed.
void AppendDefaultRows(std::vector<InputAxis>& axes, int first, int end)
{
    for (int i = first; i < end; i++)
    {
        const DefaultAxis& row = kDefaultAxes[i];
        InputAxis axis(row.name);
        axis.m_PositiveButton = KeyCodeFromName(row.positive);
        axis.m_NegativeButton = KeyCodeFromName(row.negative);
        axis.m_AltPositiveButton = KeyCodeFromName(row.altPositive);
        axis.m_AltNegativeButton = KeyCodeFromName(row.altNegative);
        axis.m_Gravity = row.gravity;
        axis.m_Dead = row.dead;
        axis.m_Sensitivity = row.sensitivity;
        axis.m_Snap = row.snap;
        axis.m_Invert = row.invert;
        axis.m_Type = row.type;
        axis.m_Axis = row.axis;
        axis.m_JoyNum = row.joystick;
        axes.push_back(axis);
    }
}
} // namespace

uint32_t InputAxisNameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    // Unsigned, so bytes above 127 are not sign-extended before the xor.
    for (unsigned char c : name)
    {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

InputAxis::InputAxis(const std::string& name) : m_Name(name), m_NameHash(InputAxisNameHash(name)) {}

// The hash must change with the name, because the queries compare hashes first and would otherwise
// miss the axis.
void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    m_NameHash = InputAxisNameHash(name);
}

// Moves the value towards 0 and stops there instead of crossing. With gravity 3 and dt 0.02 the
// step is 0.06, so 0.5 becomes 0.44 and 0.05 becomes 0. Zero gravity leaves the value where it is.
void InputAxis::ApplyGravity(float dt)
{
    if (m_Gravity == 0.0f)
        return;
    float step = dt * m_Gravity;
    if (m_Value > 0.0f)
    {
        m_Value -= step;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += step;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

// Joystick and mouse axes compute their value afresh from the current input and ignore dt. Key
// axes build on the previous value, so they depend on the inversion being undone first and applied
// again at the end.
void InputAxis::Update(const InputManager& input, float dt)
{
    // The stored value is inverted; undo that before advancing it.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kJoystickAxis:
    {
        float v = input.GetJoystickAxis(m_JoyNum, m_Axis);
        m_RawValue = v;
        m_Value = v * m_Sensitivity;
        float d = m_Dead;
        // Clamping comes first, then the dead zone, then a rescale so that output starts at 0 on
        // the edge of the dead zone and still reaches 1. With dead 0.19 and sensitivity 1, an
        // input of 0.595 gives (0.595 - 0.19) / 0.81 = 0.5.
        if (m_Value > 1.0f)
            m_Value = 1.0f;
        else if (m_Value < -1.0f)
            m_Value = -1.0f;
        else if (-d < m_Value && m_Value < d)
            m_Value = 0.0f;
        else if (m_Value > 0.0f)
            m_Value = (m_Value - d) / (1.0f - d);
        else
            m_Value = -((-m_Value - d) / (1.0f - d));
        break;
    }
    case kMouseMovement:
    {
        const InputManager::MouseDelta& delta = input.GetMouseDelta();
        // Axis 2, used by the default scroll wheel row, ends up at scrollY; axis 3 is scrollX.
        float v = m_Axis == 0 ? delta.x : m_Axis == 1 ? delta.y : m_Axis == 3 ? delta.scrollX : delta.scrollY;
        m_RawValue = v;
        m_Value = v * m_Sensitivity;
        break;
    }
    case kKeyOrMouseButton:
    {
        bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
        bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
        m_RawValue = 0.0f;
        // Opposite keys held together freeze the value: it neither grows nor falls back, while the
        // raw value reads 0.
        if (positive && negative)
        {
        }
        else if (positive)
        {
            // Snapping spends this frame on the jump to 0; growth in the new direction starts with
            // the next update.
            if (m_Snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                // Sensitivity is the growth per second: at 3 the value goes from 0 to 1 in a third
                // of a second, while at 1000 a dt of 0.02 adds 20 and the clamp gives 1 at once.
                // While the value is still on the other side of 0, gravity is added to speed up
                // the reversal.
                m_Value += dt * m_Sensitivity;
                if (m_Value < 0.0f)
                    m_Value += dt * m_Gravity;
            }
            if (m_Value > 1.0f)
                m_Value = 1.0f;
            m_RawValue = 1.0f;
        }
        else if (negative)
        {
            if (m_Snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value -= dt * m_Sensitivity;
                if (m_Value > 0.0f)
                    m_Value -= dt * m_Gravity;
            }
            if (m_Value < -1.0f)
                m_Value = -1.0f;
            m_RawValue = -1.0f;
        }
        else
            ApplyGravity(dt);
        break;
    }
    default:
        break;
    }

    // Readers get the inverted value, and the next Update turns it back before using it.
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

InputManager::InputManager() : InputManager(kMemManager, kCreateObjectDefault) {}

InputManager::InputManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // These arrays have no member initializers, so they must be cleared here.
    std::memset(m_CurrentKeyState, 0, sizeof(m_CurrentKeyState));
    std::memset(m_ThisFrameKeyDown, 0, sizeof(m_ThisFrameKeyDown));
    std::memset(m_ThisFrameKeyUp, 0, sizeof(m_ThisFrameKeyUp));
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    BuildDefaultAxes();
}

void InputManager::RegisterClass()
{
    RegisterObjectClass<InputManager, GlobalGameManager>("InputManager", "", 13, false, false);
}

void InputManager::RecomputeAxisHashes()
{
    for (InputAxis& axis : m_Axes)
        axis.RecomputeNameHash();
}

void InputManager::Reset()
{
    // BuildDefaultAxes only appends, so without this the old axes would remain beside the
    // defaults.
    m_Axes.clear();
    m_CompositionString.clear();
    BuildDefaultAxes();
}

void InputManager::BuildDefaultAxes()
{
    AppendDefaultRows(m_Axes, 0, kSubmitCancelFirstRow);
    AppendSubmitCancelAxes();
}

// Kept apart from the first rows so that Transfer can add just these to older data. A second call
// would add them twice.
void InputManager::AppendSubmitCancelAxes()
{
    AppendDefaultRows(m_Axes, kSubmitCancelFirstRow, kDefaultAxisCount);
}

void InputManager::SetKeyState(int key, bool down)
{
    // Callers pass codes of the key table only; anything else is dropped
    // rather than written past the bit sets.
    if (unsigned(key) >= unsigned(kKeyCodeCount))
        return;
    // Each word holds 32 keys: key 37 is bit 5 of word 1.
    uint32_t word = uint32_t(key) >> 5;
    uint32_t bit = 1u << (key & 31);
    if (down)
    {
        // Only a change sets the per-frame bit, so repeated downs for a held key are not new
        // presses. A press and release within one frame leave both bits set, and GetKey still
        // reports that key until EndFrame.
        if ((m_CurrentKeyState[word] & bit) == 0)
            m_ThisFrameKeyDown[word] |= bit;
        m_CurrentKeyState[word] |= bit;
    }
    else
    {
        if ((m_CurrentKeyState[word] & bit) != 0)
            m_ThisFrameKeyUp[word] |= bit;
        m_CurrentKeyState[word] &= ~bit;
    }
}

void InputManager::SetJoystickAxis(int row, int column, float value)
{
    // The unsigned casts reject negative indices along with those that are too large.
    if (unsigned(row) < unsigned(kJoystickRows) && unsigned(column) < unsigned(kJoystickAxisCount))
        m_JoystickAxes[row][column] = value;
}

float InputManager::GetJoystickAxis(int row, int column) const
{
    if (unsigned(row) < unsigned(kJoystickRows) && unsigned(column) < unsigned(kJoystickAxisCount))
        return m_JoystickAxes[row][column];
    return 0.0f;
}

void InputManager::ProcessInput()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager dt is 0, so key axes do not ramp, but joystick and mouse axes still
    // follow their input.
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float dt)
{
    // Row 0 is rebuilt on each call, so a value stored there through SetJoystickAxis is lost. For
    // each axis the largest deflection wins with its sign kept: 0.3 and -0.8 give -0.8. This must
    // precede the updates below, because axes with m_JoyNum 0 read the row.
    float* combined = m_JoystickAxes[0];
    for (int i = 0; i < kJoystickAxisCount; i++)
        combined[i] = 0.0f;
    for (int row = 1; row < kJoystickRows; row++)
        for (int i = 0; i < kJoystickAxisCount; i++)
            if (std::fabs(m_JoystickAxes[row][i]) > std::fabs(combined[i]))
                combined[i] = m_JoystickAxes[row][i];

    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

void InputManager::EndFrame()
{
    // Held keys, the mouse position and the axis values carry over to the next frame. The delta
    // has to be zeroed, or mouse axes would keep moving without new input.
    std::memset(m_ThisFrameKeyDown, 0, sizeof(m_ThisFrameKeyDown));
    std::memset(m_ThisFrameKeyUp, 0, sizeof(m_ThisFrameKeyUp));
    m_MouseDelta = MouseDelta();
    m_InputString.clear();
}

// Held keys are dropped without setting their released bits, so GetKeyUp does not report them.
void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.SetValue(0.0f);
    std::memset(m_CurrentKeyState, 0, sizeof(m_CurrentKeyState));
    std::memset(m_ThisFrameKeyDown, 0, sizeof(m_ThisFrameKeyDown));
    std::memset(m_ThisFrameKeyUp, 0, sizeof(m_ThisFrameKeyUp));
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_MouseDelta = MouseDelta();
}

float InputManager::GetAxis(const std::string& name) const
{
    uint32_t hash = InputAxisNameHash(name);
    float best = 0.0f;
    // The hash is a quick filter and the name comparison settles collisions. The value furthest
    // from 0 wins, the earlier axis on a tie, and an unknown name gives 0.
    for (const InputAxis& axis : m_Axes)
        if (axis.GetNameHash() == hash && axis.GetName() == name && std::fabs(axis.GetValue()) > std::fabs(best))
            best = axis.GetValue();
    return best;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    uint32_t hash = InputAxisNameHash(name);
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetNameHash() != hash || axis.GetName() != name)
            continue;
        // Key axes return -1, 0 or 1 without ramping; the other types return the processed value,
        // with sensitivity and any dead zone applied.
        float value = axis.m_Type == InputAxis::kKeyOrMouseButton ? axis.GetRawValue() : axis.GetValue();
        if (std::fabs(value) > std::fabs(best))
            best = value;
    }
    return best;
}

// Looks through every key axis of the name, and the negative keys count as well as the positive
// ones. Mouse movement and joystick axes never answer here.
bool InputManager::GetButtonDown(const std::string& name) const
{
    uint32_t hash = InputAxisNameHash(name);
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Type != InputAxis::kKeyOrMouseButton || axis.GetNameHash() != hash || axis.GetName() != name)
            continue;
        if (GetKeyDown(axis.m_PositiveButton) || GetKeyDown(axis.m_NegativeButton) ||
            GetKeyDown(axis.m_AltPositiveButton) || GetKeyDown(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

// Mouse buttons count too, since they share the key bit sets.
bool InputManager::AnyKeyDown() const
{
    for (uint32_t word : m_ThisFrameKeyDown)
        if (word != 0)
            return true;
    return false;
}

// Dereferences the slot unchecked, so the manager must already be set; code that may run earlier
// uses GetInputManagerIfExists.
InputManager& GetInputManager()
{
    return *GetInputManagerIfExists();
}

InputManager* GetInputManagerIfExists()
{
    return static_cast<InputManager*>(GetManagerIfExists(kManagerInputManager));
}

void SetInputManager(InputManager* manager)
{
    SetManagerInSlot(kManagerInputManager, manager);
}

bool IsTouchSupported()
{
    return true;
}

void SetDefaultCursor(int textureInstanceID, float hotspotX, float hotspotY)
{
    // Allocated before the id is tested, so a first call with id 0 still makes GetCursorState
    // non-null. Such a call leaves any earlier cursor in place.
    if (g_CursorState == nullptr)
        g_CursorState = new CursorState();
    if (textureInstanceID == 0)
        return;
    g_CursorState->defaultCursor = {0, textureInstanceID, hotspotX, hotspotY};
    g_CursorState->currentCursor = g_CursorState->defaultCursor;
    g_CursorState->changed = true;
}

const CursorState* GetCursorState()
{
    return g_CursorState;
}

// Pointers obtained from GetCursorState dangle after this; a later SetDefaultCursor allocates a
// new state.
void ReleaseCursorState()
{
    delete g_CursorState;
    g_CursorState = nullptr;
}
