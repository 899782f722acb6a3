#include "game/screens/manager/UiScreen.h"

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

std::string NameOf(Object* o)
{
    std::string out;
    script::String* s = o->get_name();
    const int32_t n = script::StringLength(s);
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i)
        out += c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
    return out;
}
} // namespace

void InvokeCallback(script::Delegate* callback)
{
    if (callback == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, nullptr, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}

void UiScreen::Awake()
{
    ZazavEngine::Transform* child = get_transform()->Find(script::StringNew(kAnchorChild));
    anchor = Alive(child) ? child->GetComponent<ui::UIAnchor>() : nullptr;
    if (!Alive(anchor))
        anchor = nullptr;
    OnScreenAwake();
}

void UiScreen::Show(script::Object* argument)
{
    context = argument;
    CrashReporting::Get().SetCustomKey(kShownCrashKey, NameOf(get_gameObject()));
    OnShowing(script::StringNew(""), script::StringNew(""), -1);
    ZazavEngine::Transform* t = get_transform();
    const float z = keepDepth ? t->get_localPosition().z : 0.0f;
    t->set_localPosition(Vector3{0, 0, z});
    t->set_localRotation(ZazavEngine::Quaternion{0, 0, 0, 1});
    if (Alive(anchor))
        anchor->get_gameObject()->SetActive(false);
    get_gameObject()->SetActive(true);
    StartCoroutine(ShownAtEndOfFrame());
}

script::IEnumerator UiScreen::ShownAtEndOfFrame()
{
    co_yield script::New<ZazavEngine::WaitForEndOfFrame>();
    RunShownStep();
}

void UiScreen::RunShownStep()
{
    if (Alive(anchor))
        anchor->get_gameObject()->SetActive(true);
    if (auto* collider = get_gameObject()->GetComponent<ZazavEngine::Collider>(); Alive(collider))
        collider->set_enabled(true);
    if (Alive(anchor))
        anchor->uiCamera = taggedCamera != nullptr ? taggedCamera(useAlternateCamera ? 1 : 0) : nullptr;
    OnShown();
    InvokeCallback(shownCallback);
}

void UiScreen::Hide()
{
    CrashReporting::Get().SetCustomKey(kHiddenCrashKey, NameOf(get_gameObject()));
    OnHidden();
    InvokeCallback(hiddenCallback);
    if (Alive(anchor))
        anchor->get_gameObject()->SetActive(false);
    get_gameObject()->SetActive(false);
    if (auto* collider = get_gameObject()->GetComponent<ZazavEngine::Collider>(); Alive(collider))
        collider->set_enabled(false);
}

void UiScreen::Close()
{
    UiScreenManager::GetUiScreenManager()->CloseScreenByName(NameOf(get_gameObject()));
    OnClosed();
    InvokeCallback(closedCallback);
    closedCallback = nullptr;
    backCallback = nullptr;
    shownCallback = nullptr;
    hiddenCallback = nullptr;
}

void UiScreen::Back()
{
    OnBack();
    InvokeCallback(backCallback);
}

void UiScreen::InvokeExtraCallback()
{
    InvokeCallback(extraCallback);
}

void UiScreen::ClearCallbacks()
{
    shownCallback = hiddenCallback = closedCallback = backCallback = extraCallback = nullptr;
}

void UiScreen::Register(script::ImageBuilder& image)
{
    using S = UiScreen;
    auto screen = image.Class<UiScreen>("", "UiScreen");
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
}
} // namespace zz::game
