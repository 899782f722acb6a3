#pragma once
// Components that let code react to the toolkit's event messages without a
// component per widget: the listener turns each message into a call of a
// callback field; the forwarder re-sends chosen messages to another object.
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIEventListener final : public ZazavEngine::MonoBehaviour
{
public:
    // Delegate classes "UIEventListener/VoidDelegate" and the six others;
    // each receives the listener's game object first.
    static inline script::Class* s_VoidDelegate = nullptr;
    static inline script::Class* s_BoolDelegate = nullptr;
    static inline script::Class* s_FloatDelegate = nullptr;
    static inline script::Class* s_VectorDelegate = nullptr;
    static inline script::Class* s_ObjectDelegate = nullptr;
    static inline script::Class* s_StringDelegate = nullptr;
    static inline script::Class* s_KeyCodeDelegate = nullptr;

    script::Object* parameter = nullptr;
    script::Delegate* onSubmit = nullptr;
    script::Delegate* onClick = nullptr;
    script::Delegate* onDoubleClick = nullptr;
    script::Delegate* onHover = nullptr;
    script::Delegate* onPress = nullptr;
    script::Delegate* onSelect = nullptr;
    script::Delegate* onScroll = nullptr;
    script::Delegate* onDrag = nullptr;
    script::Delegate* onDrop = nullptr;
    script::Delegate* onInput = nullptr;
    script::Delegate* onKey = nullptr;

    static UIEventListener* Get(ZazavEngine::GameObject* go);

    void OnSubmit() { Call(onSubmit, nullptr, false); }
    void OnClick() { Call(onClick, nullptr, false); }
    void OnDoubleClick() { Call(onDoubleClick, nullptr, false); }
    void OnHover(bool isOver) { Call(onHover, &isOver); }
    void OnPress(bool isPressed) { Call(onPress, &isPressed); }
    void OnSelect(bool selected) { Call(onSelect, &selected); }
    void OnScroll(float delta) { Call(onScroll, &delta); }
    void OnDrag(ZazavEngine::Vector2 delta) { Call(onDrag, &delta); }
    void OnDrop(ZazavEngine::GameObject* go) { Call(onDrop, go); }
    void OnInput(script::String* text) { Call(onInput, text); }
    void OnKey(ZazavEngine::KeyCode key) { Call(onKey, &key); }

    static void Register(script::ImageBuilder& image);

private:
    // argument: the address of a value argument, or the object itself.
    void Call(script::Delegate* callback, void* argument, bool hasArgument = true);
};

class UIForwardEvents final : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::GameObject* target = nullptr;
    bool onHover = false;
    bool onPress = false;
    bool onClick = false;
    bool onDoubleClick = false;
    bool onSelect = false;
    bool onDrag = false;
    bool onDrop = false;
    bool onInput = false;
    bool onSubmit = false;
    bool onScroll = false;

    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnDrag(ZazavEngine::Vector2 delta);
    void OnDrop(ZazavEngine::GameObject* go);
    void OnInput(script::String* text);
    void OnSubmit();
    void OnScroll(float delta);

    static void Register(script::ImageBuilder& image);

private:
    bool Forwards(bool flag) const;
    void Send(const char* message, script::Object* value, bool withValue);
};
} // namespace zz::ui
