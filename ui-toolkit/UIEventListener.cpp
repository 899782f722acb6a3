/*
 * Takes in event messages as methods such as OnClick and passes each on, either into a delegate
 * field of the same component or as the same-named message to a target object. In the listener the
 * handlers go through Call, which skips an unset field and logs what a delegate throws. In the
 * forwarder a handler first asks Forwards whether its flag and the target allow sending, then
 * boxes a plain value and hands it to Send. The two Register functions expose fields and handlers
 * to scripting by name.
 */
#include "ui-toolkit/UIEventListener.h"

#include "engine-api/Debug.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::ui
{
using ZazavEngine::GameObject;
using ZazavEngine::SendMessageOptions;

// Adds the component only when the lookup finds none, so later calls for the same object share one
// listener and its callback fields. go is dereferenced at once and must not be null.
UIEventListener* UIEventListener::Get(GameObject* go)
{
    UIEventListener* listener = go->GetComponent<UIEventListener>();
    if (!ZazavEngine::Object::op_Implicit(listener))
        listener = go->AddComponent<UIEventListener>();
    return listener;
}

// A bool, float, Vector2 or KeyCode arrives as the address of the handler's own parameter, which
// stays valid because the invoke finishes before the handler returns. For OnHover(true) args holds
// the listener's game object and the address of a bool that is true.
void UIEventListener::Call(script::Delegate* callback, void* argument, bool hasArgument)
{
    if (callback == nullptr)
        return;
    void* args[2] = {get_gameObject(), argument};
    (void)hasArgument;
    // Whatever the callback throws is caught here and logged with this component as context, so it
    // does not travel on to the sender of the event.
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, args, &exception);
    if (exception != nullptr)
        ZazavEngine::Debug::LogException(static_cast<script::Exception*>(exception), this);
}

// Send dereferences target without a test of its own, so a handler has to pass this check first.
bool UIForwardEvents::Forwards(bool flag) const
{
    return flag && ZazavEngine::Object::op_Inequality(target, nullptr);
}

// withValue is separate from value because null can be a real argument: OnDrop(nullptr) still
// sends one argument, while OnClick sends none. A target without a matching handler is accepted
// silently.
void UIForwardEvents::Send(const char* message, script::Object* value, bool withValue)
{
    if (withValue)
        target->SendMessage(script::StringNew(message), value, SendMessageOptions::DontRequireReceiver);
    else
        target->SendMessage(script::StringNew(message), SendMessageOptions::DontRequireReceiver);
}

void UIForwardEvents::OnHover(bool isOver)
{
    // The message value travels as a script object, so plain values are boxed first.
    if (Forwards(onHover))
        Send("OnHover", script::Box(script::ClassOf<bool>(), &isOver), true);
}
void UIForwardEvents::OnPress(bool pressed)
{
    if (Forwards(onPress))
        Send("OnPress", script::Box(script::ClassOf<bool>(), &pressed), true);
}
void UIForwardEvents::OnClick()
{
    if (Forwards(onClick))
        Send("OnClick", nullptr, false);
}
void UIForwardEvents::OnDoubleClick()
{
    if (Forwards(onDoubleClick))
        Send("OnDoubleClick", nullptr, false);
}
void UIForwardEvents::OnSelect(bool selected)
{
    if (Forwards(onSelect))
        Send("OnSelect", script::Box(script::ClassOf<bool>(), &selected), true);
}
void UIForwardEvents::OnDrag(ZazavEngine::Vector2 delta)
{
    if (Forwards(onDrag))
        Send("OnDrag", script::Box(script::ClassOf<ZazavEngine::Vector2>(), &delta), true);
}
void UIForwardEvents::OnDrop(GameObject* go)
{
    // A game object already is a script object and needs no boxing.
    if (Forwards(onDrop))
        Send("OnDrop", go, true);
}
void UIForwardEvents::OnInput(script::String* text)
{
    if (Forwards(onInput))
        Send("OnInput", text, true);
}
void UIForwardEvents::OnSubmit()
{
    if (Forwards(onSubmit))
        Send("OnSubmit", nullptr, false);
}
void UIForwardEvents::OnScroll(float delta)
{
    if (Forwards(onScroll))
        Send("OnScroll", script::Box(script::ClassOf<float>(), &delta), true);
}

void UIEventListener::Register(script::ImageBuilder& image)
{
    using L = UIEventListener;
    using ZazavEngine::Vector2;
    script::ClassBuilder b = image.Class<UIEventListener>("", "UIEventListener").Parent<ZazavEngine::MonoBehaviour>();
    // The delegate classes are created and kept in their statics before the fields that hold such
    // delegates are registered.
    s_VoidDelegate = image.Delegate<void(GameObject*)>("", "UIEventListener/VoidDelegate").Get();
    s_BoolDelegate = image.Delegate<void(GameObject*, bool)>("", "UIEventListener/BoolDelegate").Get();
    s_FloatDelegate = image.Delegate<void(GameObject*, float)>("", "UIEventListener/FloatDelegate").Get();
    s_VectorDelegate = image.Delegate<void(GameObject*, Vector2)>("", "UIEventListener/VectorDelegate").Get();
    s_ObjectDelegate = image.Delegate<void(GameObject*, GameObject*)>("", "UIEventListener/ObjectDelegate").Get();
    s_StringDelegate = image.Delegate<void(GameObject*, script::String*)>("", "UIEventListener/StringDelegate").Get();
    s_KeyCodeDelegate =
        image.Delegate<void(GameObject*, ZazavEngine::KeyCode)>("", "UIEventListener/KeyCodeDelegate").Get();
    b.Field("parameter", &L::parameter)
        .Field("onSubmit", &L::onSubmit)
        .Field("onClick", &L::onClick)
        .Field("onDoubleClick", &L::onDoubleClick)
        .Field("onHover", &L::onHover)
        .Field("onPress", &L::onPress)
        .Field("onSelect", &L::onSelect)
        .Field("onScroll", &L::onScroll)
        .Field("onDrag", &L::onDrag)
        .Field("onDrop", &L::onDrop)
        .Field("onInput", &L::onInput)
        .Field("onKey", &L::onKey)
        .Method("Get", &L::Get)
        .Method("OnSubmit", &L::OnSubmit, script::kMethodPrivate)
        .Method("OnClick", &L::OnClick, script::kMethodPrivate)
        .Method("OnDoubleClick", &L::OnDoubleClick, script::kMethodPrivate)
        .Method("OnHover", &L::OnHover, script::kMethodPrivate)
        .Method("OnPress", &L::OnPress, script::kMethodPrivate)
        .Method("OnSelect", &L::OnSelect, script::kMethodPrivate)
        .Method("OnScroll", &L::OnScroll, script::kMethodPrivate)
        .Method("OnDrag", &L::OnDrag, script::kMethodPrivate)
        .Method("OnDrop", &L::OnDrop, script::kMethodPrivate)
        .Method("OnInput", &L::OnInput, script::kMethodPrivate)
        .Method("OnKey", &L::OnKey, script::kMethodPrivate);
}

// Method names here equal the strings passed to Send and the names the listener registers. A click
// forwarded to a target with a UIEventListener therefore reaches its OnClick and then its onClick
// callback; renaming one side breaks that.
void UIForwardEvents::Register(script::ImageBuilder& image)
{
    using F = UIForwardEvents;
    image.Class<UIForwardEvents>("", "UIForwardEvents")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("target", &F::target)
        .Field("onHover", &F::onHover)
        .Field("onPress", &F::onPress)
        .Field("onClick", &F::onClick)
        .Field("onDoubleClick", &F::onDoubleClick)
        .Field("onSelect", &F::onSelect)
        .Field("onDrag", &F::onDrag)
        .Field("onDrop", &F::onDrop)
        .Field("onInput", &F::onInput)
        .Field("onSubmit", &F::onSubmit)
        .Field("onScroll", &F::onScroll)
        .Method("OnHover", &F::OnHover, script::kMethodPrivate)
        .Method("OnPress", &F::OnPress, script::kMethodPrivate)
        .Method("OnClick", &F::OnClick, script::kMethodPrivate)
        .Method("OnDoubleClick", &F::OnDoubleClick, script::kMethodPrivate)
        .Method("OnSelect", &F::OnSelect, script::kMethodPrivate)
        .Method("OnDrag", &F::OnDrag, script::kMethodPrivate)
        .Method("OnDrop", &F::OnDrop, script::kMethodPrivate)
        .Method("OnInput", &F::OnInput, script::kMethodPrivate)
        .Method("OnSubmit", &F::OnSubmit, script::kMethodPrivate)
        .Method("OnScroll", &F::OnScroll, script::kMethodPrivate);
}
} // namespace zz::ui
