/*
 * Converts between HSV and RGB and drives small per-frame helpers: a tint, a sprite animation, a
 * movie sequence, an effect texture and an effect's time window. SetUp gives the tint its widget
 * and Start gives the animation its clock, so each comes before Update.
 */
#include "game/shared/SceneComponents.h"

#include <algorithm>
#include <cmath>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{

ZazavEngine::Color ColorUtil::HsvToColor(const HsvColor& hsv)
{
    // Subtracting the floor wraps both ways: 1.25 and -0.75 both become 0.25. A tiny negative hue
    // can round up to exactly 1, which the next test turns into 0.
    float h = hsv.h - std::floor(hsv.h);
    if (h >= 1.0f)
        h = 0.0f;
    float s = std::clamp(hsv.s, 0.0f, 1.0f);
    float v = std::clamp(hsv.v, 0.0f, 1.0f);
    float scaled = h * 6.0f;
    int32_t sector = static_cast<int32_t>(scaled) % 6;
    float f = scaled - std::floor(scaled);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // Hue 0.25 at full saturation and value scales to 1.5: sector 1, f 0.5, q 0.5, giving (0.5, 1,
    // 0).
    switch (sector)
    {
    case 0:
        return {v, t, p, hsv.a};
    case 1:
        return {q, v, p, hsv.a};
    case 2:
        return {p, v, t, hsv.a};
    case 3:
        return {p, q, v, hsv.a};
    case 4:
        return {t, p, v, hsv.a};
    default:
        return {v, p, q, hsv.a};
    }
}

HsvColor ColorUtil::ColorToHsv(const ZazavEngine::Color& c)
{
    const float max = std::max(c.r, std::max(c.g, c.b));
    const float min = std::min(c.r, std::min(c.g, c.b));
    const float range = max - min;
    HsvColor out;
    out.v = max;
    out.a = c.a;
    if (range > 0.0f && max > 0.0f) // a negative colour from a bundle stays grey
    {
        out.s = range / max;
        float h;
        if (c.r == max)
            h = (c.g - c.b) / (6.0f * range);
        else if (c.g == max)
            h = (c.b - c.r) / (6.0f * range) + 1.0f / 3.0f;
        else
            h = (c.r - c.g) / (6.0f * range) + 2.0f / 3.0f;
        // Only the red branch can go negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
        if (h < 0.0f)
            h += 1.0f;
        if (h >= 1.0f)
            h -= 1.0f;
        out.h = h;
    }
    return out;
}

void HsvTint::SetUp(ITintTarget* widget)
{
    target = widget;
    holder = {hue, saturation, value, alpha};
    // Forces the first Update to colour the widget even though holder already equals the fields.
    loaded = false;
}

void HsvTint::Update()
{
    if (loaded && holder.Equals(hue, saturation, value, alpha))
        return;
    holder = {hue, saturation, value, alpha};
    if (target == nullptr)
        script::RaiseNullReference(nullptr);
    target->SetColor(ColorUtil::HsvToColor(holder));
    loaded = true;
}

float SpriteFrameAnimation::Now() const
{
    return ignoreTimeScale ? clock->RealTime() : clock->GameTime();
}

void SpriteFrameAnimation::Start(IFrameClock* frameClock, ISpriteDisplay* rendererDisplay, ISpriteDisplay* sprite)
{
    clock = frameClock;
    renderer = rendererDisplay;
    sprite2D = sprite;
    if (framesPerSecond >= 1)
        nextChange = Now() + 1.0f / static_cast<float>(framesPerSecond);
}

void SpriteFrameAnimation::Update()
{
    if (framesPerSecond == 0 || frameCount <= 0 || (completedLoops > 0 && !loop) || clock == nullptr)
        return;
    float now = Now();
    if (!(now > nextChange))
        return;
    frame += framesPerSecond > 0 ? 1 : -1;
    // The second remainder handles running backwards: with 4 frames, -1 % 4 is -1, and (-1 + 4) %
    // 4 is 3.
    frame = ((frame % frameCount) + frameCount) % frameCount;
    nextChange = now + std::fabs(1.0f / static_cast<float>(framesPerSecond));
    if (renderer != nullptr)
        renderer->SetSprite(frame);
    else if (sprite2D != nullptr)
        sprite2D->SetSprite(frame);
    // Counted on reaching the last index, so a forward run without loop stops with that frame
    // showing.
    if (frame + 1 == frameCount)
        ++completedLoops;
}

MoviePlayback::MoviePlayback(IMovieServices& movieServices, std::string moviePath, std::function<void()> callback)
    : services(movieServices), path(std::move(moviePath)), done(std::move(callback))
{
}

bool MoviePlayback::MoveNext()
{
    // The step advances before its work, so a callback that calls MoveNext again gets false and is
    // not run twice.
    switch (step++)
    {
    case 0:
        savedVolume = services.GetVolume();
        services.FadeVolume(0.0f, kFadeSeconds);
        return true;
    case 1:
        if (services.PlayFullScreenMovie(path, 2, 1))
        {
            played = true;
            services.SetIntPreference(kPlayedKey, 1);
        }
        return true;
    case 2:
        services.FadeVolume(savedVolume, kFadeSeconds);
        return true;
    case 3:
        if (done)
            done();
        return false;
    default:
        return false;
    }
}

void EffectTextureApplier::Update(IMaterialTexture& material)
{
    if (descriptor == nullptr || (descriptor->kind != 3 && descriptor->kind != 4) || descriptor->texture == nullptr)
        return;
    // Writes only when the pointer differs, so an unchanged texture costs no material write.
    if (material.GetMainTexture() != descriptor->texture)
        material.SetMainTexture(descriptor->texture);
}

void TimedEffectWindow::Update(ITimedEffect& effect, int32_t simTick, int32_t ticksPerSecond)
{
    int32_t start = effect.GetStartTick();
    // Start 100, 1.5 seconds and 30 ticks per second end at 145, and tick 145 still counts as
    // inside. Double keeps the fraction and avoids the overflow a 32-bit tick sum could meet.
    double end = static_cast<double>(start) + static_cast<double>(effect.GetDurationSeconds()) * ticksPerSecond;
    if (simTick < start || static_cast<double>(simTick) > end)
        effect.Stop();
}

} // namespace zz::game
