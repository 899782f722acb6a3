/*
 * Shows a button's state by changing the sprite name on a target sprite, with the enabled flag of
 * the collider beside it as the one store for enabled or disabled. Refresh chooses between
 * disabled, hover and normal, while OnHover and OnPress react to pointer events. The name change
 * itself is made in Show, which relies on its callers having tested the target first.
 */
#include "ui-toolkit/UIImageButton.h"

#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UISprite.h"

namespace zz::ui
{
namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}

ZazavEngine::Collider* ColliderOf(ZazavEngine::Component* self)
{
    auto* c = self->GetComponent<ZazavEngine::Collider>();
    return Alive(c) ? c : nullptr;
}
} // namespace

bool UIImageButton::get_isEnabled()
{
    ZazavEngine::Collider* c = ColliderOf(this);
    return c != nullptr && c->get_enabled();
}

void UIImageButton::set_isEnabled(bool value)
{
    ZazavEngine::Collider* c = ColliderOf(this);
    // An unchanged value returns before Refresh, so a redundant set does not replace a pressed
    // sprite that is on display.
    if (c == nullptr || c->get_enabled() == value)
        return;
    c->set_enabled(value);
    Refresh();
}

void UIImageButton::Show(script::String* name)
{
    target->set_spriteName(name);
    target->SnapToPixels();
}

void UIImageButton::Refresh()
{
    if (!Alive(target))
        return;
    // Disabled is tested first: a disabled button under the pointer shows disabledSprite, not
    // hoverSprite.
    if (!get_isEnabled())
        Show(disabledSprite);
    else if (UICamera::IsPointedAt(get_gameObject()))
        Show(hoverSprite);
    else
        Show(normalSprite);
}

void UIImageButton::OnEnable()
{
    if (!Alive(target))
        target = GetComponentInChildren<UISprite>();
    Refresh();
}

void UIImageButton::OnHover(bool isOver)
{
    if (get_isEnabled() && Alive(target))
        Show(isOver ? hoverSprite : normalSprite);
}

void UIImageButton::OnPress(bool pressed)
{
    if (!Alive(target))
        return;
    // Release goes through Refresh, so a button still under the pointer returns to its hover
    // sprite.
    if (pressed)
        Show(pressedSprite);
    else
        Refresh();
}

void UIImageButton::Register(script::ImageBuilder& image)
{
    using B = UIImageButton;
    image.Class<UIImageButton>("", "UIImageButton")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("target", &B::target)
        .Field("normalSprite", &B::normalSprite)
        .Field("hoverSprite", &B::hoverSprite)
        .Field("pressedSprite", &B::pressedSprite)
        .Field("disabledSprite", &B::disabledSprite)
        .Property("isEnabled", &B::get_isEnabled, &B::set_isEnabled)
        .Method("OnEnable", &B::OnEnable, script::kMethodPrivate)
        .Method("OnHover", &B::OnHover, script::kMethodPrivate)
        .Method("OnPress", &B::OnPress, script::kMethodPrivate);
}
} // namespace zz::ui
