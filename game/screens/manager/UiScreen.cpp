/*
 * Drives a screen through showing, hiding and closing, calling the virtual hook before the
 * matching callback at each stage. Show does the immediate half and queues the screen with
 * FrameEndRunner, whose single coroutine calls RunShownStep once the frame ends. The queue and the
 * runner are shared by all screens. Awake must have looked up the anchor before Show for the
 * anchor to be switched, and a screen without one works all the same.
 */
#include "game/screens/manager/UiScreen.h"

#include <algorithm>
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/Physics.h"
#include "engine-api/GameObject.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/screens/manager/UiScreenManager.h"
#include "game/simulation/CrashReporting.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UIAnchor.h"

namespace zz::game
{
using ZazavEngine::Object;
using ZazavEngine::Vector3;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

} // namespace

const std::string& UiScreen::CachedName()
{
    // An empty string marks the name as unread. Renaming the object after the first read has no
    // effect here, so the name must be set before the screen is first shown, hidden or closed.
    if (cachedName_.empty())
        cachedName_ = ObjectName(get_gameObject());
    return cachedName_;
}

void InvokeCallback(script::Delegate* callback)
{
    if (callback == nullptr)
        return;
    // The invocation hands an exception back through this pointer instead of throwing it, so it
    // would be lost unless raised again below.
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, nullptr, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}

void UiScreen::Awake()
{
    ZazavEngine::Transform* child = get_transform()->Find(script::StringNew(kAnchorChild));
    anchor = Alive(child) ? child->GetComponent<ui::UIAnchor>() : nullptr;
    // Turns a component the engine counts as missing into a plain null.
    if (!Alive(anchor))
        anchor = nullptr;
    // Runs last so that an override can already use the anchor.
    OnScreenAwake();
}

void UiScreen::Show(script::Object* argument)
{
    // Stored before OnShowing runs, so that the hook can read the argument through get_Context.
    context = argument;
    CrashReporting::Get().SetCustomKey(kShownCrashKey, CachedName());
    script::String* empty = UiScreenManager::GetUiScreenManager()->EmptyText();
    OnShowing(empty, empty, -1);
    ZazavEngine::Transform* t = get_transform();
    // With keepDepth a screen at (5, 3, -20) moves to (0, 0, -20); without it, to (0, 0, 0).
    const float z = keepDepth ? t->get_localPosition().z : 0.0f;
    t->set_localPosition(Vector3{0, 0, z});
    t->set_localRotation(ZazavEngine::Quaternion{0, 0, 0, 1});
    // What hangs below the anchor stays inactive until the shown step, although the screen itself
    // is activated next.
    if (Alive(anchor))
        anchor->get_gameObject()->SetActive(false);
    get_gameObject()->SetActive(true);
    FrameEndRunner::Schedule(this);
}

void UiScreen::RunShownStep()
{
    if (Alive(anchor))
        anchor->get_gameObject()->SetActive(true);
    if (auto* collider = get_gameObject()->GetComponent<ZazavEngine::Collider>(); Alive(collider))
        collider->set_enabled(true);
    // The camera is looked up on every showing, so a UI root replaced in between is picked up;
    // with no lookup installed the anchor's camera is cleared.
    if (Alive(anchor))
        anchor->uiCamera = taggedCamera != nullptr ? taggedCamera(useAlternateCamera ? 1 : 0) : nullptr;
    OnShown();
    InvokeCallback(shownCallback);
}

void UiScreen::Hide()
{
    CrashReporting::Get().SetCustomKey(kHiddenCrashKey, CachedName());
    // The hook and callback run while the screen and its anchor are still active, so they can
    // still work with live objects.
    OnHidden();
    InvokeCallback(hiddenCallback);
    if (Alive(anchor))
        anchor->get_gameObject()->SetActive(false);
    get_gameObject()->SetActive(false);
    // Stays off until the next shown step, so a screen shown again takes no hits before that frame
    // ends.
    if (auto* collider = get_gameObject()->GetComponent<ZazavEngine::Collider>(); Alive(collider))
        collider->set_enabled(false);
}

void UiScreen::Close()
{
    // The manager is called first, so OnClosed and the closed callback run after it has handled
    // the close.
    UiScreenManager::GetUiScreenManager()->CloseScreenByName(CachedName());
    OnClosed();
    InvokeCallback(closedCallback);
    // Cleared only after the closed callback has run. A callback that installs new ones on this
    // same screen, other than the extra one, loses them here.
    closedCallback = nullptr;
    backCallback = nullptr;
    shownCallback = nullptr;
    hiddenCallback = nullptr;
}

void UiScreen::Back()
{
    // Only reports the back action; nothing in this method hides or closes the screen, which is
    // left to the hook or callback.
    OnBack();
    InvokeCallback(backCallback);
}

void UiScreen::InvokeExtraCallback()
{
    InvokeCallback(extraCallback);
}

void UiScreen::ClearCallbacks()
{
    // Unlike Close this drops the extra callback too, and it invokes none of them.
    shownCallback = hiddenCallback = closedCallback = backCallback = extraCallback = nullptr;
}

// ---- the frame-end runner ----

namespace
{
std::vector<script::Rooted<UiScreen>>& Pending()
{
    // Allocated once and never deleted, so the rooted handles are not torn down during static
    // destruction at exit.
    static auto* pending = new std::vector<script::Rooted<UiScreen>>();
    return *pending;
}
script::Rooted<FrameEndRunner>& Runner()
{
    static auto* runner = new script::Rooted<FrameEndRunner>();
    return *runner;
}
} // namespace

void FrameEndRunner::Schedule(UiScreen* screen)
{
    // Covers both the first use and a runner whose object was destroyed. The queue is separate, so
    // screens already waiting are served by the new runner.
    if (!Alive(Runner().Get()))
    {
        auto* go = script::New<ZazavEngine::GameObject>();
        go->Construct(script::StringNew(kObjectName));
        Object::DontDestroyOnLoad(go);
        auto* runner = go->AddComponent<FrameEndRunner>();
        Runner() = runner;
        // Started here rather than at the engine's Start, which comes a frame late.
        runner->wait = script::New<ZazavEngine::WaitForEndOfFrame>();
        // The wait object must be set before this, since Loop yields it; the same one is reused
        // every frame.
        runner->StartCoroutine(runner->Loop());
    }
    // Each Show adds its own entry, so a screen shown twice within a frame runs its step twice.
    Pending().emplace_back(screen);
}

void FrameEndRunner::ResetForTests()
{
    Pending().clear();
    Runner() = nullptr;
}

void FrameEndRunner::Start() {}

script::IEnumerator FrameEndRunner::Loop()
{
    for (;;)
    {
        co_yield wait;
        RunPending();
    }
}

void FrameEndRunner::RunPending()
{
    // Steps may show further screens: those wait for the next frame's end.
    std::vector<script::Rooted<UiScreen>>& pending = Pending();
    // The count is fixed before any step runs. With two screens waiting and the first showing a
    // third, entries 0 and 1 run now and the third is left at the front of the queue.
    const size_t count = pending.size();
    // The second bound matters when a step empties the queue, as ResetForTests does. Entries are
    // fetched by index each time because a step that schedules may reallocate the vector.
    for (size_t i = 0; i < count && i < pending.size(); ++i)
    {
        UiScreen* screen = pending[i].Get();
        // A screen destroyed, or inactive itself or through a parent, is passed over and still
        // removed below, so its step is not tried again later.
        if (Alive(screen) && screen->get_gameObject()->get_activeInHierarchy())
            screen->RunShownStep();
    }
    // Removes only the entries handled in this pass; the minimum keeps the range valid if the
    // queue shrank meanwhile.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(std::min(count, pending.size())));
}

void FrameEndRunner::Register(script::ImageBuilder& image)
{
    image.Class<FrameEndRunner>("", "FrameEndRunner")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("wait", &FrameEndRunner::wait, script::kFieldPrivate)
        .Method("Start", &FrameEndRunner::Start, script::kMethodPrivate);
}

void UiScreen::Register(script::ImageBuilder& image)
{
    using S = UiScreen;
    auto screen = image.Class<UiScreen>("", "UiScreen");
    // All five delegate types take nothing and return nothing, which fits InvokeCallback passing a
    // null argument list.
    s_ShownCallbackClass = image.Delegate<void()>("", "UiScreen/ShownCallback").Get();
    s_HiddenCallbackClass = image.Delegate<void()>("", "UiScreen/HiddenCallback").Get();
    s_ClosedCallbackClass = image.Delegate<void()>("", "UiScreen/ClosedCallback").Get();
    s_BackCallbackClass = image.Delegate<void()>("", "UiScreen/BackCallback").Get();
    s_ExtraCallbackClass = image.Delegate<void()>("", "UiScreen/ExtraCallback").Get();
    screen.Parent<ZazavEngine::MonoBehaviour>()
        .Field("anchor", &S::anchor, script::kFieldPrivate)
        .Field("context", &S::context, script::kFieldPrivate)
        .Field("keepDepth", &S::keepDepth)
        .Field("useAlternateCamera", &S::useAlternateCamera)
        .Field("baseDepth", &S::baseDepth)
        .Field("shownCallback", &S::shownCallback, script::kFieldPrivate)
        .Field("hiddenCallback", &S::hiddenCallback, script::kFieldPrivate)
        .Field("closedCallback", &S::closedCallback, script::kFieldPrivate)
        .Field("backCallback", &S::backCallback, script::kFieldPrivate)
        .Field("extraCallback", &S::extraCallback, script::kFieldPrivate)
        .Method("OnScreenAwake", &S::OnScreenAwake, script::kMethodVirtual)
        .Method("OnShowing", &S::OnShowing, script::kMethodVirtual)
        .Method("OnShown", &S::OnShown, script::kMethodVirtual)
        .Method("OnHidden", &S::OnHidden, script::kMethodVirtual)
        .Method("OnClosed", &S::OnClosed, script::kMethodVirtual)
        .Method("OnBack", &S::OnBack, script::kMethodVirtual)
        .Method("Awake", &S::Awake, script::kMethodPrivate)
        .Method("SetShownCallback", &S::SetShownCallback)
        .Method("SetHiddenCallback", &S::SetHiddenCallback)
        .Method("SetClosedCallback", &S::SetClosedCallback)
        .Method("SetBackCallback", &S::SetBackCallback)
        .Method("SetExtraCallback", &S::SetExtraCallback)
        .Method("get_Context", &S::get_Context)
        .Method("Show", &S::Show)
        .Method("Hide", &S::Hide)
        .Method("Close", &S::Close)
        .Method("Back", &S::Back)
        .Method("InvokeExtraCallback", &S::InvokeExtraCallback)
        .Method("ClearCallbacks", &S::ClearCallbacks);
    // Registers the runner along with the screen, so one Register call covers both classes.
    FrameEndRunner::Register(image);
}
} // namespace zz::game
