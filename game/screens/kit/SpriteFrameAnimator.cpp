/*
 * Plays a list of sprites as a frame animation on an engine script object. The frame stepping
 * lives in steps; this component feeds it settings and two clocks, and receives frame numbers back
 * through two small display adapters. Start looks up the sprite renderer and the sprite widget and
 * must run before Update, which copies the settings again and advances the stepping.
 */
#include "game/screens/kit/SpriteFrameAnimator.h"

#include "engine-api/GameObject.h"
#include "engine-api/Sprite.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/EngineSpriteWidget.h"
#include "ui-toolkit/RealTime.h"

namespace zz::game
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}
} // namespace

float SpriteFrameAnimator::RealTime()
{
    return ui::RealTime::get_time();
}

float SpriteFrameAnimator::GameTime()
{
    return Time::get_time();
}

void SpriteFrameAnimator::Sync()
{
    // The fields are copied before every step, so a changed rate, loop flag or frame list takes
    // effect on the next Update. A null list counts as zero frames.
    steps.framesPerSecond = framerate;
    steps.ignoreTimeScale = ignoreTimeScale;
    steps.loop = loop;
    steps.frameCount = frames ? frames.Length() : 0;
}

void SpriteFrameAnimator::Start()
{
    spriteRenderer = get_gameObject()->GetComponent<SpriteRenderer>();
    // A failed engine test is turned into a plain null, which the pointer comparisons below rely
    // on.
    if (!Alive(spriteRenderer))
        spriteRenderer = nullptr;
    sprite2D = get_gameObject()->GetComponent<ui::UIZazav2DSprite>();
    if (!Alive(sprite2D))
        sprite2D = nullptr;
    // SetSprite reads owner without a null check, so it is set before steps receives the displays.
    rendererDisplay.owner = widgetDisplay.owner = this;
    Sync();
    steps.Start(this, spriteRenderer != nullptr ? &rendererDisplay : nullptr,
                sprite2D != nullptr ? &widgetDisplay : nullptr);
}

void SpriteFrameAnimator::Update()
{
    Sync();
    steps.Update();
}

void SpriteFrameAnimator::RendererDisplay::SetSprite(int32_t frameIndex)
{
    // The frame number is checked against the current list, which may have been replaced since the
    // last Sync.
    if (Alive(owner->spriteRenderer) && frameIndex >= 0 && frameIndex < owner->frames.Length())
        owner->spriteRenderer->set_sprite(owner->frames[frameIndex]);
}

void SpriteFrameAnimator::WidgetDisplay::SetSprite(int32_t frameIndex)
{
    // Applied on the widget's next update.
    if (Alive(owner->sprite2D) && frameIndex >= 0 && frameIndex < owner->frames.Length())
        owner->sprite2D->pendingSprite = owner->frames[frameIndex];
}

void SpriteFrameAnimator::Register(script::ImageBuilder& image)
{
    using A = SpriteFrameAnimator;
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    // Scripts know this class as UI2DSpriteAnimation, the alias declared in the header.
    image.Class<SpriteFrameAnimator>("", "UI2DSpriteAnimation")
        .Parent<MonoBehaviour>()
        .Field("framerate", &A::framerate)
        .Field("ignoreTimeScale", &A::ignoreTimeScale)
        .Field("frames", &A::frames)
        .Field("loop", &A::loop)
        .Field("mSpriteRenderer", &A::spriteRenderer, kRunTime)
        .Field("mSprite2D", &A::sprite2D, kRunTime)
        .Property("index", &A::get_index)
        .Property("cyclesDone", &A::get_cyclesDone)
        .Method("Start", &A::Start, script::kMethodPrivate)
        .Method("Update", &A::Update, script::kMethodPrivate);
}
} // namespace zz::game
