/*
 * Collects the names of the atlas sprites that match a prefix and steps an index through them,
 * giving the target sprite the name at that index. RebuildFrameList fills the list, Update passes
 * the real frame time to Step, and Step adds it to elapsed and advances by at most one frame a
 * call. The list is a copy taken from the atlas at that moment, so a later change to the atlas
 * shows only after another rebuild.
 */
#include "ui-toolkit/UISpriteAnimation.h"

#include <algorithm>
#include <vector>

#include "engine-api/Application.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"

namespace zz::ui
{
namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
bool StartsWith(script::String* text, script::String* prefix)
{
    // The length test comes first, so the comparison cannot read past the end of a shorter text.
    const int32_t n = script::StringLength(prefix);
    return script::StringLength(text) >= n &&
           std::equal(script::StringChars(prefix), script::StringChars(prefix) + n, script::StringChars(text));
}
// Ordinal: "10" before "2", a prefix before the longer name.
bool Before(script::String* a, script::String* b)
{
    const char16_t* x = script::StringChars(a);
    const char16_t* y = script::StringChars(b);
    return std::lexicographical_compare(x, x + script::StringLength(a), y, y + script::StringLength(b));
}
} // namespace

void UISpriteAnimation::set_namePrefix(script::String* value)
{
    if (SameOrdinal(value, namePrefix))
        return;
    namePrefix = value;
    RebuildFrameList();
}

void UISpriteAnimation::RebuildFrameList()
{
    if (!Alive(targetSprite))
        targetSprite = GetComponent<UISprite>();
    if (frameNames == nullptr)
        frameNames = GrowableList<script::String*>::New();
    // Cleared before the checks below, so a missing sprite or atlas leaves an empty list and
    // playback stands still.
    frameNames->Clear();
    if (!Alive(targetSprite) || !Alive(targetSprite->get_atlas()))
        return;
    GrowableList<UISpriteRecord*>* list = targetSprite->get_atlas()->get_spriteList();
    std::vector<script::String*> names;
    for (int32_t i = 0; i < list->size; ++i)
        if (UISpriteRecord* r = list->buffer[i];
            r != nullptr && r->name != nullptr && (EmptyString(namePrefix) || StartsWith(r->name, namePrefix)))
            names.push_back(r->name);
    std::stable_sort(names.begin(), names.end(), Before);
    for (script::String* n : names)
        frameNames->Add(n);
}

void UISpriteAnimation::Show()
{
    // Callers must have checked that frameIndex lies inside the list. The name is set before the
    // snap because the size depends on the sprite.
    targetSprite->set_spriteName(frameNames->buffer[frameIndex]);
    targetSprite->SnapToPixels();
}

void UISpriteAnimation::Restart()
{
    playing = true;
    // A list with a single frame is shown here, although Step needs at least two to advance.
    frameIndex = 0;
    if (Alive(targetSprite) && frameCount() > 0)
        Show();
}

void UISpriteAnimation::Update()
{
    if (!playing || frameCount() < 2 || fps < 1)
        return;
    Step(RealTime::get_deltaTime(), ZazavEngine::Application::get_isPlaying());
}

void UISpriteAnimation::Step(float deltaTime, bool applicationPlaying)
{
    if (!playing || frameCount() < 2 || !applicationPlaying || fps < 1)
        return;
    if (deltaTime == deltaTime) // a NaN frame time adds nothing
        elapsed += deltaTime;
    const float rate = 1.0f / float(fps);
    if (rate >= elapsed)
        return;
    // Only one frame's time is taken off. At 30 fps a delay of 0.1 s leaves about 0.067 s, which
    // later calls work off one frame each.
    elapsed = rate > 0 ? elapsed - rate : 0.0f;
    if (++frameIndex >= frameCount())
    {
        // Without loop the wrap stops playback before Show, so the last frame stays on screen
        // while the index is already back at 0.
        frameIndex = 0;
        playing = loop;
    }
    if (playing && Alive(targetSprite))
        Show();
}

void UISpriteAnimation::RegisterMembers(script::ClassBuilder& b)
{
    using A = UISpriteAnimation;
    b.Field("mFPS", &A::fps, script::kFieldPrivate)
        .Field("mPrefix", &A::namePrefix, script::kFieldPrivate)
        .Field("mLoop", &A::loop, script::kFieldPrivate)
        .Field("mSprite", &A::targetSprite, script::kFieldPrivate)
        .Field("mDelta", &A::elapsed, script::kFieldPrivate)
        .Field("mIndex", &A::frameIndex, script::kFieldPrivate)
        .Field("mActive", &A::playing, script::kFieldPrivate)
        .Field("mSpriteNames", &A::frameNames, script::kFieldPrivate)
        .Method("Start", &A::Start, script::kMethodPrivate)
        .Method("Update", &A::Update, script::kMethodPrivate)
        .Method("RebuildSpriteList", &A::RebuildFrameList)
        .Method("Reset", &A::Restart);
}
} // namespace zz::ui
