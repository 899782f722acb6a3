#pragma once
// DirectionPad: the battle screen's touch stick. A knob follows the finger
// inside a circle, one of four arrows lights for the dominant direction, and
// a push far enough plays a short press-release-press sequence. The four
// directions go to the player input layer as virtual buttons (which this
// build ignores). What it draws and where touches land go through
// IDirectionPadView. KeyShortcut: a keyboard key (with an optional
// modifier) that presses or selects a UI control. Main thread only.
#include <cstdint>
#include <string>

#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
// The pad's widget, sprites, collider and neighbours.
class IDirectionPadView
{
public:
    virtual ~IDirectionPadView() = default;
    virtual bool HasCollider() { return false; }
    virtual float ColliderWidth() { return 0.0f; }
    virtual void SetColliderEnabled(bool) {}
    virtual ZazavEngine::Vector2 InitialKnobPosition() { return {}; }
    // One arrow sprite's dimension, and the sprite size touches are scaled by.
    virtual float ArrowSpriteSize() { return 0.0f; }
    virtual float SpriteSize() { return 1.0f; }
    // A screen touch in the pad's local plane.
    virtual ZazavEngine::Vector2 TouchToLocal(ZazavEngine::Vector2 screen) { return screen; }
    virtual int32_t IntConstant(const char*, int32_t fallback) { return fallback; }
    // The local player's fighter: 1 facing right, 0 facing left.
    virtual int32_t LocalFacing() { return 1; }
    virtual void MoveKnob(ZazavEngine::Vector2) {}
    virtual void ShowHighlight(bool) {}
    // -1 all off, else 0 up, 1 down, 2 left, 3 right.
    virtual void LightArrow(int32_t) {}
    virtual void SetKnobSprite(const std::string&) {}
    virtual void SetButton(int32_t, bool) {}
    virtual void RotateToCamera() {}
    virtual void Hide() {}
    virtual void StartRoutine(script::IEnumerator) {}
    // What the sequence yields for one engine frame.
    virtual script::Object* NextFrame() { return nullptr; }
    virtual void RegisterFrameStep(void (*)()) {}
    virtual void UnregisterFrameStep(void (*)()) {}
};

class DirectionPad
{
public:
    static constexpr const char* kTravelKey = "PadTravel";
    static constexpr const char* kTouchDistanceKey = "PadTouchDistance";
    static constexpr int32_t kDefaultTravel = 40;
    static constexpr int32_t kDefaultTouchDistance = 120;
    static constexpr const char* kModeOneSprite = "pad_knob";
    static constexpr const char* kModeTwoSprite = "pad_knob_alt";
    static constexpr int32_t kFramesPerStep = 4;
    enum Arrow : int32_t
    {
        kNone = -1,
        kUp = 0,
        kDown = 1,
        kLeft = 2,
        kRight = 3
    };

    explicit DirectionPad(IDirectionPadView& view);
    ~DirectionPad();

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnPress(bool down, ZazavEngine::Vector2 touch);
    void OnDrag(ZazavEngine::Vector2 touch);
    void Step();

    static void SetMode(int32_t mode);
    static void Hide();
    static void ShowKnobCollider();
    static void PressButtonSeven(bool down);
    static DirectionPad* GetInstance() { return instance; }

    // Inner and outer fractions of unitScale of the active ring.
    static inline ZazavEngine::Vector2 band{0.5f, 1.0f};
    float deadZone = 0.25f;
    int32_t mode = 1;
    int32_t shownMode = 1;
    float radius = 0.0f;
    int32_t travel = kDefaultTravel;
    int32_t maxTouchDistanceSquared = kDefaultTouchDistance * kDefaultTouchDistance;
    int32_t unitScale = 1;
    ZazavEngine::Vector2 centre{};
    ZazavEngine::Vector2 knobPosition{};
    ZazavEngine::Vector2 drawnPosition{};
    ZazavEngine::Vector2 direction{};
    bool dirty = false;
    bool pressed = false;
    bool sequenceRunning = false;
    bool releasePending = false;
    // Whether the knob's highlight child shows (while pressed).
    bool knobHighlight = false;

private:
    static void FrameStep();
    // False when the touch lies too far from the knob.
    bool Track(ZazavEngine::Vector2 touch);
    bool InBand() const;
    void UpdateArrows();
    void Show();
    static script::IEnumerator PressSequence(DirectionPad* pad);

    IDirectionPadView& view;
    static inline DirectionPad* instance = nullptr;
};

// The controls and keys a shortcut reaches.
class IKeyShortcutHost
{
public:
    virtual ~IKeyShortcutHost() = default;
    virtual bool GetKey(int32_t) { return false; }
    virtual bool GetKeyDown(int32_t) { return false; }
    virtual bool GetKeyUp(int32_t) { return false; }
    virtual bool HasTextInput() { return false; }
    virtual void AddSubmitHandler(void (*)(void*), void*) {}
    virtual int32_t CurrentKey() { return 0; }
    virtual bool InputHasFocus() { return false; }
    virtual void SelectThis() {}
    virtual void AimKeyboardTouch() {}
    virtual void Press() {}
    virtual void Release() {}
    virtual void Click() {}
    virtual void ClearTouch() {}
};

class KeyShortcut
{
public:
    enum Modifier : int32_t
    {
        kNoModifier = 0,
        kShift = 1,
        kControl = 2,
        kAlt = 3
    };
    enum Action : int32_t
    {
        kPressAndClick = 0,
        kSelect = 1
    };

    explicit KeyShortcut(IKeyShortcutHost& host) : host(host) {}
    void Start();
    void OnSubmit();
    void Update();
    bool IsModifierActive();

    int32_t key = 0;
    int32_t modifier = kNoModifier;
    int32_t action = kPressAndClick;
    bool isInputField = false;
    bool ignoreNextUp = false;

private:
    IKeyShortcutHost& host;
};

} // namespace zz::game
