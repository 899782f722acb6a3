/*
 * Keeps a sprite on the mouse pointer and lets other code swap its picture. Awake claims the
 * static instance, caches the transform, sprite and camera, and gives the sprite its draw depth;
 * Update turns the pointer position into a transform position from those cached values. Set works
 * through the static instance and calls Update itself, so a new picture is placed in the same
 * call.
 */
#include "ui-toolkit/UICursor.h"

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/MathUtil.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}
} // namespace

void UICursor::Awake()
{
    instance = this;
    cachedTransform = get_transform();
    cachedSprite = get_gameObject()->GetComponent<UISprite>();
    // A failed lookup is stored as plain nullptr, which lets Update and Set test the sprite with a
    // simple null comparison.
    if (Alive(cachedSprite))
    {
        cachedAtlas = cachedSprite->get_atlas();
        cachedSpriteName = cachedSprite->get_spriteName();
        cachedSprite->set_depth(kSpriteDepth);
    }
    else
        cachedSprite = nullptr;
    if (!Alive(uiCamera))
        uiCamera = FindInParents<Camera>(get_gameObject());
}

void UICursor::OnDestroy()
{
    // A cursor destroyed after a newer one has woken must not clear the newer one's claim.
    if (instance == this)
        instance = nullptr;
}

void UICursor::Update()
{
    // After Clear the sprite has no atlas, so the transform stays put until a picture is set
    // again.
    if (cachedSprite == nullptr || !Alive(cachedSprite->get_atlas()) || !Alive(cachedTransform))
        return;
    Vector3 p = Input::get_mousePosition();
    const float w = float(Screen::get_width()), h = float(Screen::get_height());
    // Without a camera, a pointer at (0, 0) on an 800 by 600 screen gives (-400, -300).
    if (Alive(uiCamera))
    {
        // A screen of no size reads as its corner rather than a division by zero.
        p.x = MathUtil::Clamp01(w > 0 ? p.x / w : 0.0f);
        // Clamping holds the cursor at the edge when the pointer leaves the screen: 660 of 600
        // gives 1.1, which becomes 1.
        p.y = MathUtil::Clamp01(h > 0 ? p.y / h : 0.0f);
        cachedTransform->set_position(uiCamera->ViewportToWorldPoint(p));
        if (uiCamera->get_orthographic())
        {
            // The offset is in the parent's units, so the local position is read back after the
            // world one is set: (100, 50) becomes (116, 34).
            const Vector3 local = cachedTransform->get_localPosition();
            cachedTransform->set_localPosition(Vector3{local.x + kOffset, local.y - kOffset, kDepthZ});
        }
    }
    else
        cachedTransform->set_localPosition(Vector3{p.x - w * 0.5f, p.y - h * 0.5f, kDepthZ});
}

void UICursor::Set(UIAtlas* atlas, script::String* spriteName)
{
    if (!Alive(instance) || instance->cachedSprite == nullptr)
        return;
    instance->cachedSprite->set_atlas(atlas);
    instance->cachedSprite->set_spriteName(spriteName);
    instance->Update();
}

void UICursor::Register(script::ImageBuilder& image)
{
    using C = UICursor;
    // Awake fills these fields on each run, so they are kept out of serialization.
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    image.Class<UICursor>("", "UICursor")
        .Parent<MonoBehaviour>()
        .Static("instance", &C::instance)
        .Field("uiCamera", &C::uiCamera)
        .Field("mTrans", &C::cachedTransform, kRunTime)
        .Field("mSprite", &C::cachedSprite, kRunTime)
        .Field("mAtlas", &C::cachedAtlas, kRunTime)
        .Field("mSpriteName", &C::cachedSpriteName, kRunTime)
        .Method("Awake", &C::Awake, script::kMethodPrivate)
        .Method("OnDestroy", &C::OnDestroy, script::kMethodPrivate)
        .Method("Update", &C::Update, script::kMethodPrivate)
        .Method("Set", &C::Set)
        .Method("Clear", &C::Clear);
}
} // namespace zz::ui
