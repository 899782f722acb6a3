#pragma once
// The toolkit's event system on a camera: every enabled UICamera joins one
// list sorted by camera depth; the first usable one polls touches, the
// mouse, keys and controller axes each frame, casts rays through the event
// cameras into widget colliders (nearest, or all hits ordered by raycast
// depth), and sends the toolkit's event messages by name to what it hits.
// Class-wide state lives in registered statics (the collector sees them);
// the depth-hit scratch list and the comparisons are reused, so a cast
// allocates nothing beyond the physics result.
#include <cstdint>

#include "engine-api/Input.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/RaycastHit.h"
#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "ui-toolkit/DepthEntry.h"
#include "ui-toolkit/GrowableList.h"

namespace ZazavEngine
{
class Camera;
class GameObject;
} // namespace ZazavEngine

namespace zz::ui
{
enum class RayMode : int32_t
{
    Nearest = 0,
    ByDepth = 1,
};
enum class InputScheme : int32_t
{
    Mouse = 0,
    Touch = 1,
    Controller = 2,
};
enum class ClickMode : int32_t
{
    Never = 0,
    Always = 1,
    UnlessMoved = 2,
};

class TouchRecord final : public script::Object
{
public:
    ZazavEngine::Vector2 position{};
    ZazavEngine::Vector2 previousPosition{};
    ZazavEngine::Vector2 delta{};
    ZazavEngine::Vector2 totalDelta{};
    ZazavEngine::Camera* pressCamera = nullptr;
    ZazavEngine::GameObject* previousTarget = nullptr;
    ZazavEngine::GameObject* target = nullptr;
    ZazavEngine::GameObject* pressTarget = nullptr;
    ZazavEngine::GameObject* dragTarget = nullptr;
    float lastClickTime = 0.0f;
    ClickMode clickMode = ClickMode::Always;
    bool isNew = true;
    bool pressActive = false;
    bool dragActive = false;
};

class UICamera final : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kDoubleClickWindow = 0.35f;
    static constexpr float kIdleMouseRayInterval = 0.02f;
    static constexpr float kAxisThreshold = 0.75f;
    static constexpr float kAxisRepeat = 0.25f;
    static constexpr int32_t kControllerId = -100;
    static constexpr const char* kDeleteText = "\b";

    // Settings, serialized in this order.
    RayMode rayMode = RayMode::ByDepth;
    int32_t eventMask = -1;
    bool debugRays = false;
    bool mouseEnabled = true;
    bool touchEnabled = true;
    bool multiTouchEnabled = true;
    bool keyboardEnabled = true;
    bool controllerEnabled = true;
    bool keepTooltipOnMove = true;
    float tooltipWait = 1.0f;
    float mouseDragDistance = 4.0f;
    float mouseClickDistance = 10.0f;
    float touchDragDistance = 40.0f;
    float touchClickDistance = 40.0f;
    float rayLength = -1.0f;
    script::String* wheelAxis = nullptr;
    script::String* upDownAxis = nullptr;
    script::String* leftRightAxis = nullptr;
    int32_t confirmKeyA = 13;
    int32_t confirmKeyB = 330;
    int32_t backKeyA = 27;
    int32_t backKeyB = 331;

    // Per component.
    ZazavEngine::GameObject* tooltipTarget = nullptr;
    ZazavEngine::Camera* cameraCache = nullptr;
    float tooltipDue = 0.0f;
    float nextMouseRay = 0.0f;

    // Class-wide state.
    static inline GrowableList<UICamera*>* eventCameras = nullptr;
    static inline script::Delegate* screenResized = nullptr;
    static inline script::Delegate* extraInput = nullptr;
    static inline bool tooltipsEnabled = true;
    static inline ZazavEngine::Vector2 lastPointerPosition{};
    static inline ZazavEngine::RaycastHit lastRayHit{};
    static inline UICamera* activeEventCamera = nullptr;
    static inline ZazavEngine::Camera* activeCamera = nullptr;
    static inline InputScheme inputScheme = InputScheme::Mouse;
    static inline int32_t activeTouchId = -1;
    static inline int32_t activeKey = 0;
    static inline TouchRecord* activeTouch = nullptr;
    static inline bool textInputFocused = false;
    static inline ZazavEngine::GameObject* globalListener = nullptr;
    static inline ZazavEngine::GameObject* fallbackTarget = nullptr;
    static inline ZazavEngine::GameObject* selectionValue = nullptr;
    static inline ZazavEngine::GameObject* nextSelection = nullptr;
    static inline InputScheme nextSelectionScheme = InputScheme::Controller;
    static inline script::ArrayOf<TouchRecord*> mouseStates{};
    static inline ZazavEngine::GameObject* hoverTarget = nullptr;
    static inline TouchRecord* controllerState = nullptr;
    static inline float nextAxisTime = 0.0f;
    static inline script::Dictionary<int32_t, TouchRecord*>* touchStates = nullptr;
    static inline int32_t screenWidth = 0, screenHeight = 0;
    static inline bool dragInProgress = false;
    static inline ZazavEngine::GameObject* pointedObject = nullptr;
    static inline GrowableList<DepthEntry>* depthHits = nullptr;
    // The ray's hits, kept from cast to cast (a steady frame makes no array);
    // it grows when a cast fills it.
    static inline script::ArrayOf<ZazavEngine::RaycastHit> rayHits{};
    // Whether an object carries an input field (installed by the input
    // field's component): a focused field takes 'w', 'a', 's' and 'd' as
    // text, so only the arrow keys step the selection.
    static inline bool (*hasInputField)(ZazavEngine::GameObject* go) = nullptr;

    // Life cycle.
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();

    ZazavEngine::Camera* renderCamera();
    bool isEventHandler() { return eventHandler() == this; }
    static UICamera* eventHandler();
    static ZazavEngine::Camera* handlerCamera();
    static ZazavEngine::Ray activeRay();
    static UICamera* CameraForLayer(int32_t layer);
    static bool CastRay(ZazavEngine::Vector3 screenPosition, ZazavEngine::RaycastHit& hit);
    // Every hit of the ray into rayHits; the count.
    static int32_t CastAll(const ZazavEngine::Ray& ray, float length, int32_t mask);
    static constexpr int32_t kFirstRayHitRoom = 8;
    static bool IsVisibleHit(const ZazavEngine::RaycastHit& hit);
    static bool IsVisibleEntry(const DepthEntry& entry) { return IsVisibleHit(entry.hit); }
    static TouchRecord* GetTouchRecord(int32_t id);
    static TouchRecord* GetMouseRecord(int32_t button);
    static void ForgetTouch(int32_t id);
    static void ForgetAllTouches();
    static int32_t pressCount();
    static int32_t draggingCount();
    static bool IsPointedAt(ZazavEngine::GameObject* go);
    static int32_t KeyStep(int32_t up, int32_t down);
    static int32_t KeyStep(int32_t up0, int32_t up1, int32_t down0, int32_t down1);
    static int32_t AxisStep(script::String* axisName);

    // Notification.
    static void SendEvent(ZazavEngine::GameObject* go, const char* message, script::Object* argument);
    static void SendBool(ZazavEngine::GameObject* go, const char* message, bool value);
    static ZazavEngine::GameObject* get_selection() { return selectionValue; }
    static void set_selection(ZazavEngine::GameObject* go) { SetSelection(go, inputScheme); }
    static void SetSelection(ZazavEngine::GameObject* go, InputScheme scheme);
    void SetTooltipVisible(bool visible);
    void HandlePress(bool pressed, bool unpressed);

    // The first use of the class-wide state (records, lists).
    static void EnsureState();
    static void ResetStatics();
    static void Register(script::ImageBuilder& image);

private:
    void PollTouches();
    void PollMouse();
    void PollKeys();
    void HideTooltip();
    script::IEnumerator ApplySelectionAtEndOfFrame();
    static void SortCameras();
};
} // namespace zz::ui
