#pragma once
// The behaviour at the root of every screen and popup prefab. The screen
// manager shows, hides and closes screens only through it: Show activates
// the screen at once and runs the shown step at the end of that frame
// (anchor on, collider on, anchor camera bound, OnShown, the shown
// callback); Hide runs the hidden hook and callback and deactivates; Close
// asks the manager to close it by name and drops four of the five
// callbacks (the extra one stays). Derived screens override the hooks.
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Camera;
}
namespace zz::ui
{
class UIAnchor;
}

namespace zz::game
{
// How the backdrop behaves behind a stacked screen.
struct BackdropSettings
{
    bool modal = false; // a tap on the backdrop does nothing
    float alpha = 0.75f;
};

class UiScreen : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kAnchorChild = "Anchor";
    // Short enough for the strings' inline buffer: a reopen allocates nothing.
    static constexpr const char* kShownCrashKey = "ui_shown";
    static constexpr const char* kHiddenCrashKey = "ui_hidden";

    ui::UIAnchor* anchor = nullptr;
    script::Object* context = nullptr;
    bool keepDepth = true;
    bool useAlternateCamera = false;
    int32_t baseDepth = 0;
    script::Delegate* shownCallback = nullptr;
    script::Delegate* hiddenCallback = nullptr;
    script::Delegate* closedCallback = nullptr;
    script::Delegate* backCallback = nullptr;
    script::Delegate* extraCallback = nullptr;
    BackdropSettings backdrop{};

    // The five callback types: distinct delegate classes, no arguments.
    static inline script::Class* s_ShownCallbackClass = nullptr;
    static inline script::Class* s_HiddenCallbackClass = nullptr;
    static inline script::Class* s_ClosedCallbackClass = nullptr;
    static inline script::Class* s_BackCallbackClass = nullptr;
    static inline script::Class* s_ExtraCallbackClass = nullptr;
    // The UI scene root's tagged camera of a kind (installed by the root;
    // none while it is not there).
    static inline ZazavEngine::Camera* (*taggedCamera)(int32_t kind) = nullptr;

    virtual void OnScreenAwake() {}
    virtual void OnShowing(script::String* first, script::String* second, int32_t value) {}
    virtual void OnShown() {}
    virtual void OnHidden() {}
    virtual void OnClosed() {}
    virtual void OnBack() {}

    void Awake();
    void SetShownCallback(script::Delegate* callback) { shownCallback = callback; }
    void SetHiddenCallback(script::Delegate* callback) { hiddenCallback = callback; }
    void SetClosedCallback(script::Delegate* callback) { closedCallback = callback; }
    void SetBackCallback(script::Delegate* callback) { backCallback = callback; }
    void SetExtraCallback(script::Delegate* callback) { extraCallback = callback; }
    script::Object* get_Context() const { return context; }
    BackdropSettings get_backdrop() const { return backdrop; }
    void set_backdrop(BackdropSettings value) { backdrop = value; }

    void Show(script::Object* argument);
    void Hide();
    void Close();
    void Back();
    void InvokeExtraCallback();
    void ClearCallbacks();
    // The step Show schedules for the end of its frame.
    void RunShownStep();
    // The object's name, read once (a screen's name is its key).
    const std::string& CachedName();

    static void Register(script::ImageBuilder& image);

private:
    std::string cachedName_;
};

// Runs the shown steps of the screens shown this frame at its end, from one
// coroutine that lives as long as its kept object: a reopened screen then
// starts no coroutine of its own, and a reopen allocates nothing. A screen
// hidden again before the frame ends skips its step, as its own coroutine
// would have stopped with it.
class FrameEndRunner : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kObjectName = "UiFrameEnd";
    ZazavEngine::WaitForEndOfFrame* wait = nullptr;
    static void Schedule(UiScreen* screen);
    // Forgets the runner and what waits (tests, between worlds).
    static void ResetForTests();
    void Start();
    script::IEnumerator Loop();
    void RunPending();
    static void Register(script::ImageBuilder& image);
};
using ScreenView = UiScreen;

// Runs a parameterless callback; a managed exception goes on up.
void InvokeCallback(script::Delegate* callback);
} // namespace zz::game
