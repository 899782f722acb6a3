#pragma once

// The engine's input state for one frame and the named virtual axes scripts
// query. Platform code writes key transitions and joystick axis values; once
// per frame the player runs ProcessInput (joystick merge, axis update); the
// end-of-frame hook clears the per-frame state.
//
// Main thread only. The global game manager of manager-context slot 1
// (persistent type id 13), loaded from "globalgamemanagers" or set with
// SetInputManager; the serialized fields are visited by Transfer for whichever
// backend reads them. The key-name map (CreateKeyNameMap) must exist before
// the first manager.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class InputManager;

// 32-bit FNV-1a of the bytes; only ever compared in memory.
uint32_t InputAxisNameHash(const std::string& name);

class InputAxis
{
public:
    enum Type
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() : InputAxis(std::string()) {}
    explicit InputAxis(const std::string& name);

    static const char* GetTypeString() { return "InputAxis"; }

    // Serialized fields in stream order; buttons are stored by key name.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_DescriptiveName, "descriptiveName");
        transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
        TransferKey(transfer, m_NegativeButton, "negativeButton");
        TransferKey(transfer, m_PositiveButton, "positiveButton");
        TransferKey(transfer, m_AltNegativeButton, "altNegativeButton");
        TransferKey(transfer, m_AltPositiveButton, "altPositiveButton");
        transfer.Transfer(m_Gravity, "gravity");
        transfer.Transfer(m_Dead, "dead");
        transfer.Transfer(m_Sensitivity, "sensitivity");
        transfer.Transfer(m_Snap, "snap");
        transfer.Transfer(m_Invert, "invert");
        transfer.Align();
        transfer.Transfer(m_Type, "type");
        transfer.Transfer(m_Axis, "axis");
        transfer.Transfer(m_JoyNum, "joyNum");
        m_NameHash = InputAxisNameHash(m_Name);
    }

    virtual ~InputAxis() = default;
    // Advances the value by one frame of dt seconds.
    virtual void Update(const InputManager& input, float dt);
    void ApplyGravity(float dt);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    uint32_t GetNameHash() const { return m_NameHash; }
    void RecomputeNameHash() { m_NameHash = InputAxisNameHash(m_Name); }

    float GetValue() const { return m_Value; }
    float GetRawValue() const { return m_RawValue; }
    void SetValue(float value) { m_Value = value; }

    int m_PositiveButton = 0;
    int m_NegativeButton = 0;
    int m_AltPositiveButton = 0;
    int m_AltNegativeButton = 0;
    int m_JoyNum = 0;
    int m_Type = kKeyOrMouseButton;
    int m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;

private:
    template <class TransferFunction>
    static void TransferKey(TransferFunction& transfer, int& code, const char* name)
    {
        std::string text;
        if (transfer.IsWriting())
            text = KeyNameFromCode(code);
        transfer.Transfer(text, name);
        if (transfer.IsReading())
            code = KeyCodeFromName(text);
    }

    std::string m_Name;
    uint32_t m_NameHash;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
};

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kKeyWords = (kKeyCodeCount + 31) / 32, // 18
        kJoystickRows = 12,
        kJoystickAxisCount = 28,
    };

    struct Vector2
    {
        float x = 0.0f;
        float y = 0.0f;
    };
    struct MouseDelta
    {
        float x = 0.0f;
        float y = 0.0f;
        float scrollX = 0.0f;
        float scrollY = 0.0f;
    };

    InputManager();
    // The type registry's factory form.
    InputManager(MemLabelIdentifier label, ObjectCreationMode mode);
    static void RegisterClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Axes, "m_Axes");
        // Data written before the submit and cancel axes existed gets them.
        if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
            AppendSubmitCancelAxes();
    }
    // The reference-remap pass.
    void RecomputeAxisHashes();

    // Object operations.
    void CheckConsistency() override { ResetInputState(); }
    void Reset() override;

    void BuildDefaultAxes();
    void AppendSubmitCancelAxes();

    void SetKeyState(int key, bool down);
    void SetJoystickAxis(int row, int column, float value);
    float GetJoystickAxis(int row, int column) const;

    // Merges the joysticks into row 0 and updates every axis with the time
    // manager's active delta.
    void ProcessInput();
    void ProcessInput(float dt);
    void EndFrame();
    void ResetInputState();

    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool AnyKeyDown() const;

    // Key queries; key codes outside 0-569 answer false.
    bool GetKey(int key) const { return TestBit(m_CurrentKeyState, key) || TestBit(m_ThisFrameKeyDown, key); }
    bool GetKeyDown(int key) const { return TestBit(m_ThisFrameKeyDown, key); }
    bool GetKeyUp(int key) const { return TestBit(m_ThisFrameKeyUp, key); }
    bool GetMouseButton(int button) const { return unsigned(button) < 7u && GetKey(kKeyMouse0 + button); }
    bool GetMouseButtonDown(int button) const { return unsigned(button) < 7u && GetKeyDown(kKeyMouse0 + button); }
    bool GetMouseButtonUp(int button) const { return unsigned(button) < 7u && GetKeyUp(kKeyMouse0 + button); }

    const MouseDelta& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const MouseDelta& delta) { m_MouseDelta = delta; }
    const Vector2& GetMousePosition() const { return m_MousePos; }
    void SetMousePosition(const Vector2& position) { m_MousePos = position; }

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    const std::string& GetInputString() const { return m_InputString; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    Vector2 GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2& position) { m_CompositionCursorPos = position; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetShouldQuit() const { return m_ShouldQuit; }
    bool GetShouldQuitRequested() const { return m_ShouldQuitRequested; }
    void QuitApplication() { m_ShouldQuit = m_ShouldQuitRequested = true; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

private:
    static bool TestBit(const uint32_t* bits, int key)
    {
        return unsigned(key) < unsigned(kKeyCodeCount) && (bits[key >> 5] & (1u << (key & 31))) != 0;
    }

    std::vector<InputAxis> m_Axes;
    uint32_t m_CurrentKeyState[kKeyWords];
    uint32_t m_ThisFrameKeyDown[kKeyWords];
    uint32_t m_ThisFrameKeyUp[kKeyWords];
    MouseDelta m_MouseDelta;
    Vector2 m_MousePos;
    float m_JoystickAxes[kJoystickRows][kJoystickAxisCount];
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2 m_CompositionCursorPos;
    bool m_TextFieldInput = false;
    int m_IMECompositionMode = 0;
    bool m_ShouldQuit = false;
    bool m_ShouldQuitRequested = false;
};

// Manager-context slot 1.
InputManager& GetInputManager();
InputManager* GetInputManagerIfExists();
void SetInputManager(InputManager* manager);

// Always true on this platform.
bool IsTouchSupported();

// The default cursor the player settings set; nothing on this platform shows
// it. A texture instance id of 0 means no texture.
struct CursorState
{
    struct Cursor
    {
        int kind = 0;
        int textureInstanceID = 0;
        float hotspotX = 0.0f;
        float hotspotY = 0.0f;
    };
    Cursor defaultCursor;
    Cursor currentCursor;
    bool changed = false;
};
void SetDefaultCursor(int textureInstanceID, float hotspotX, float hotspotY);
// Null until the first SetDefaultCursor.
const CursorState* GetCursorState();
void ReleaseCursorState();
