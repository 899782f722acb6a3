#pragma once
// The toolkit's on/off control: a checkbox, or with a group number one
// option of a radio group. A tap flips it; a change fades its check widget
// and notifies its listeners with UIToggle.current set. Its companions
// follow the state with behaviours or objects; ToggleGroupSwitch turns one
// of a group on without fading.
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/GrowableList.h"

namespace ZazavEngine
{
class Animation;
class Behaviour;
} // namespace ZazavEngine

namespace zz::ui
{
class UIWidget;

class UIToggle final : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kFade = 0.15f;
    static constexpr const char* kDefaultFunction = "OnActivate";

    int32_t group = 0;
    UIWidget* activeSprite = nullptr;
    ZazavEngine::Animation* activeAnimation = nullptr;
    bool startsActive = false;
    bool instantTween = false;
    bool optionCanBeNone = false;
    DelegateList* onChange = nullptr;
    ZazavEngine::GameObject* eventReceiver = nullptr;
    script::String* functionName = nullptr;
    bool mIsActive = true;
    bool mStarted = false;

    static inline GrowableList<UIToggle*>* list = nullptr; // registered statics
    static inline UIToggle* current = nullptr;

    void Construct();
    bool get_value() const { return mIsActive; }
    void set_value(bool state);
    static constexpr const char* kIsCheckedObsolete = "Use 'value' instead";
    bool get_isChecked() const { return get_value(); }
    void set_isChecked(bool state) { set_value(state); }
    static UIToggle* GetActiveToggle(int32_t group);
    void OnEnable();
    void OnDisable();
    void Start();
    void OnClick();
    void Set(bool state);

    // The older names.
    static GrowableList<UIToggle*>* allToggles() { return list; }
    bool instantFade() const { return instantTween; }

    static void EnsureList();
};

class UIToggledComponents final : public ZazavEngine::MonoBehaviour
{
public:
    script::List<ZazavEngine::MonoBehaviour*>* whenOn = nullptr;
    script::List<ZazavEngine::MonoBehaviour*>* whenOff = nullptr;
    ZazavEngine::MonoBehaviour* oldTarget = nullptr;
    bool oldInverse = false;

    void Awake();
    void Toggle();
};

class UIToggledObjects final : public ZazavEngine::MonoBehaviour
{
public:
    script::List<ZazavEngine::GameObject*>* whenOn = nullptr;
    script::List<ZazavEngine::GameObject*>* whenOff = nullptr;
    ZazavEngine::GameObject* oldTarget = nullptr;
    bool oldInverse = false;

    void Awake();
    void Toggle();
};

struct ToggleGroupSwitch
{
    static void Select(int32_t group, UIToggle* a, UIToggle* b, int32_t index);
    static void Select(int32_t group, UIToggle* a, UIToggle* b, UIToggle* c, int32_t index);
    static void Select(int32_t group, UIToggle* a, UIToggle* b, UIToggle* c, UIToggle* d, int32_t index);
    static void Select(int32_t group, UIToggle* const* toggles, int32_t count, int32_t index);
};

// Plays an animation's clips forwards (direction 1) or backwards (-1) from
// where they stand: a reversed clip at its start begins at its end, a
// forward one at its end begins again. No clip name, nothing enabled before
// or disabled after.
struct ActiveAnimation
{
    static void Play(ZazavEngine::Animation* animation, int32_t direction);
};

void RegisterToggles(script::ImageBuilder& image);
} // namespace zz::ui
