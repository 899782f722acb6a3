/*
 * Times a held press from HandlePress through Update to the callback, and draws a given ratio on a
 * gauge. The charging flag, time, ratio and aim are shared by every ChargeInput, while the
 * pressing flag belongs to one instance; both flags together mark the instance that owns the
 * running charge. Release, disabling and completion all finish through EndCharge, and only
 * completion fires the callback.
 */
#include "game/scene/charge/ChargeInput.h"

#include <algorithm>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/flow/EventBus.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UISprite.h"

namespace zz::game
{
using ZazavEngine::Object;
using ZazavEngine::Vector3;

namespace
{
void Post(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}
} // namespace

void ChargeInput::ResetShared()
{
    chargeTime = 0.0f;
    charging = false;
    aimPoint = Vector3{0, 0, 0};
    chargeRatio = 0.0f;
}

// Register must have run first: it fills in the delegate class used here.
script::Delegate* ChargeInput::NewCallback(void (*function)(script::Object*))
{
    return script::DelegateFromFunctionPointer(s_ChargedCallbackClass, reinterpret_cast<const void*>(function));
}

void ChargeInput::SetCallback(script::Delegate* callback, script::Object* argument)
{
    onCharged = callback;
    callbackArg = argument;
}

// The flags drop before the event goes out, so a listener called during the post already finds no
// charge running.
void ChargeInput::EndCharge()
{
    chargeTime = 0.0f;
    pressing = false;
    charging = false;
    Post(kChargeEnded);
}

void ChargeInput::SetInputEnabled(bool flag)
{
    inputEnabled = flag;
    // A disabled input ignores the later release, so its charge has to end here. An instance that
    // owns no charge posts nothing.
    if (!flag && pressing && charging)
        EndCharge();
}

void ChargeInput::HandlePress(bool pressed)
{
    if (!inputEnabled)
        return;
    if (pressed)
    {
        // A charge held on another object blocks this press too, and since pressing stays false
        // here, the matching release does nothing.
        if (pressing || charging)
            return;
        const Vector3 screen = ZazavEngine::Input::get_mousePosition();
        ZazavEngine::Camera* camera = ui::UICamera::handlerCamera();
        // Without an event camera the aim stays where the screen point maps
        // to nothing better: the point itself.
        Vector3 world = Object::op_Implicit(camera) ? camera->ScreenToWorldPoint(screen) : screen;
        world.y += aimHeightOffset;
        aimPoint = world;
        chargeTime = 0.0f;
        chargeRatio = 0.0f;
        pressing = true;
        charging = true;
        // Posted last, so that listeners find the new aim point and a ratio of 0.
        Post(kChargeStarted);
        return;
    }
    if (pressing && charging)
        EndCharge(); // the ratio keeps its last value
}

void ChargeInput::Update()
{
    if (!pressing || !charging)
        return;
    chargeTime += ZazavEngine::Time::get_deltaTime();
    // With a full time of 1.0, 0.25 held gives 0.25, and a long frame reaching 1.03 is clamped to
    // 1. A full time of 0 or less skips the division and completes on the first Update.
    chargeRatio = fullChargeTime > 0.0f ? std::clamp(chargeTime / fullChargeTime, 0.0f, 1.0f) : 1.0f;
    if (chargeTime < fullChargeTime)
        return;
    // The callback runs before EndCharge, while the charge still counts as running and the ratio
    // is 1.
    if (onCharged != nullptr)
    {
        void* args[] = {callbackArg};
        script::Object* exception = nullptr;
        script::DelegateInvoke(onCharged, args, &exception);
        if (exception != nullptr)
        {
            // Left running, the charge would already be past its full time and fire the callback
            // again on the next Update.
            EndCharge(); // a failing callback still ends the charge
            script::Raise(exception);
        }
    }
    EndCharge();
}

void ChargeInput::Register(script::ImageBuilder& image)
{
    using C = ChargeInput;
    auto charge = image.Class<ChargeInput>("", "ChargeInput");
    // The nested delegate class comes after its declaring class.
    s_ChargedCallbackClass = image.Delegate<void(script::Object*)>("", "ChargeInput/ChargedCallback").Get();
    // HandlePress is registered under the name OnPress, the message the toolkit sends.
    charge.Parent<ZazavEngine::MonoBehaviour>()
        .Field("pressing", &C::pressing, script::kFieldPrivate)
        .Field("callbackArg", &C::callbackArg, script::kFieldPrivate)
        .Field("onCharged", &C::onCharged, script::kFieldPrivate)
        .Field("inputEnabled", &C::inputEnabled, script::kFieldPrivate)
        .Method("SetCallback", &C::SetCallback)
        .Method("SetInputEnabled", &C::SetInputEnabled)
        .Method("OnPress", &C::HandlePress, script::kMethodPrivate)
        .Method("Update", &C::Update, script::kMethodPrivate)
        .Method("get_GaugePosition", &C::get_GaugePosition)
        .Method("set_GaugePosition", &C::set_GaugePosition)
        .Method("get_Charge", &C::get_Charge)
        .Method("set_Charge", &C::set_Charge);
}

void ChargeGauge::Initialise()
{
    fillSprite = TransformUtil::FindComponentOf<ui::UISprite>(this, kFillPath);
}

void ChargeGauge::SetVisible(bool flag)
{
    get_gameObject()->SetActive(flag);
}

void ChargeGauge::SetPosition(float x, float y, float z)
{
    get_transform()->set_position(Vector3{x, y, z});
}

void ChargeGauge::SetCharge(float ratio)
{
    // A gauge shown and charged in one frame has not run its Start yet.
    if (!Object::op_Implicit(fillSprite))
        Initialise();
    // The lookup was just retried, so a sprite still absent here raises a script exception instead
    // of being dereferenced.
    if (!Object::op_Implicit(fillSprite))
        script::RaiseNullReference(nullptr);
    // A ratio of 0.5 fills 0.2 of the sprite, and a full charge 0.4.
    fillSprite->set_fillAmount(ratio * kFillShare);
}

void ChargeGauge::Register(script::ImageBuilder& image)
{
    using G = ChargeGauge;
    image.Class<ChargeGauge>("", "ChargeGauge")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("fillSprite", &G::fillSprite, script::kFieldPrivate)
        .Method("Start", &G::Initialise, script::kMethodPrivate)
        .Method("SetVisible", &G::SetVisible)
        .Method("SetPosition", &G::SetPosition)
        .Method("SetCharge", &G::SetCharge);
}
} // namespace zz::game
