/*
 * Drives an Animation's clips by hand instead of letting the engine component advance them. Play
 * switches that component off, gives the matching states a signed speed and a start time, and
 * enables this behaviour. Update then moves each playing state by its speed times the real-time
 * delta, samples the pose and, once no state has further to go, disables itself and sends the
 * finish notifications. The sign held in lastDirection links the calls: toggling, Reset,
 * get_isPlaying and the final deactivation all read it.
 */
#include "game/simulation/presentation/DirectionalClipPlayer.h"

#include <cmath>

#include "engine-api/Animation.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Object;

namespace
{
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// The engine component: its states through the playback's view.
class EngineClipAnimation final : public ClipAnimation
{
public:
    explicit EngineClipAnimation(ZazavEngine::Animation* a) : animation(a), view(a) {}
    AnimationView& View() override { return view; }
    bool IsPlaying(const std::string& name) override
    {
        return name.empty() ? animation->get_isPlaying() : animation->IsPlaying(script::StringNew(name.c_str()));
    }
    void Play(const std::string& name) override
    {
        if (name.empty())
            animation->Play();
        else
            animation->Play(script::StringNew(name.c_str()));
    }

private:
    ZazavEngine::Animation* animation;
    EngineAnimationView view;
};

float RealTimeDelta()
{
    return DirectionalClipPlayer::realTimeDelta != nullptr ? DirectionalClipPlayer::realTimeDelta()
                                                           : ZazavEngine::Time::get_unscaledDeltaTime();
}
} // namespace

ClipAnimation* DirectionalClipPlayer::Clips()
{
    // The wrapper is cached for the Animation it was built from and rebuilt when the animation
    // field points to another one. A dead Animation gives null even if a wrapper is still cached,
    // so callers must test the result.
    if (!Live(animation))
        return nullptr;
    if (clips == nullptr || clipsOf != animation)
    {
        clips = makeClips != nullptr ? makeClips(animation) : std::make_unique<EngineClipAnimation>(animation);
        clipsOf = animation;
    }
    return clips.get();
}

bool DirectionalClipPlayer::Matches(AnimationStateView& state, const std::string& clipName) const
{
    return clipName.empty() || state.GetName() == clipName;
}

DirectionalClipPlayer* DirectionalClipPlayer::Play(ZazavEngine::Animation* animation, const std::string& clipName,
                                                   PlayDirection direction, int32_t enableCondition,
                                                   int32_t disableCondition)
{
    if (!Live(animation))
        script::RaiseNullReference("DirectionalClipPlayer.Play: no animation");
    ZazavEngine::GameObject* go = animation->get_gameObject();
    if (!go->get_activeInHierarchy())
    {
        // An inactive object is only woken for enableCondition 1; otherwise nothing is played and
        // no player is added.
        if (enableCondition != 1)
            return nullptr;
        // No interface panels exist to refresh yet.
        go->SetActive(true);
    }
    auto* player = go->GetComponent<DirectionalClipPlayer>();
    if (!Live(player))
        player = go->AddComponent<DirectionalClipPlayer>();
    player->animation = animation;
    player->disableDirection = disableCondition;
    // A player already on the object is reused, so callbacks left from its previous play are
    // dropped here. Callers add theirs to the returned player, after this call.
    player->onFinished.clear();
    player->Play(clipName, direction);
    return player;
}

void DirectionalClipPlayer::Play(const std::string& clipName, PlayDirection direction)
{
    ClipAnimation* c = Clips();
    if (c == nullptr)
        return;
    set_enabled(true);
    // The component must not advance the clips too, or they would move twice in a frame and stop
    // at time scale 0.
    c->View().SetEnabled(false);
    int32_t d = static_cast<int32_t>(direction);
    // Toggle reverses only after a forward play; after a reverse play, or before the first one, it
    // goes forward.
    if (d == 0)
        d = lastDirection == 1 ? -1 : 1;
    if (!c->IsPlaying(clipName))
        c->Play(clipName);
    AnimationView& view = c->View();
    for (int32_t i = 0; i < view.GetStateCount(); ++i)
    {
        AnimationStateView* state = view.GetStateAt(i);
        if (state == nullptr || !Matches(*state, clipName))
            continue;
        // The absolute value removes the sign of the previous play: a speed of -1.5 played forward
        // becomes 1.5, and playing in reverse twice stays at -1.5.
        state->SetSpeed(std::fabs(state->GetSpeed()) * static_cast<float>(d));
        // Only a state already standing at the end it is heading for jumps to the other end. One
        // stopped halfway, say at 0.2 of 0.5, continues from 0.2 in the new direction. The exact
        // comparison works because Update clamps to exactly 0 or the length.
        if (d > 0 && state->GetTime() == state->GetLength())
            state->SetTime(0.0f);
        else if (d < 0 && state->GetTime() == 0.0f)
            state->SetTime(state->GetLength());
    }
    lastDirection = d;
    notify = true;
    // Shows the starting pose at once, without waiting for the next Update.
    view.Sample();
}

bool DirectionalClipPlayer::get_isPlaying()
{
    ClipAnimation* c = Clips();
    if (c == nullptr)
        return false;
    AnimationView& view = c->View();
    for (int32_t i = 0; i < view.GetStateCount(); ++i)
    {
        AnimationStateView* state = view.GetStateAt(i);
        if (state == nullptr || !c->IsPlaying(state->GetName()))
            continue;
        if (lastDirection == 0 || (lastDirection > 0 && state->GetTime() < state->GetLength()) ||
            (lastDirection < 0 && state->GetTime() > 0.0f))
            return true;
    }
    return false;
}

void DirectionalClipPlayer::Reset()
{
    ClipAnimation* c = Clips();
    if (c == nullptr || lastDirection == 0)
        return;
    AnimationView& view = c->View();
    // Goes back to where the last direction begins: the clip's end for reverse, 0 for forward. The
    // pose is not sampled here.
    for (int32_t i = 0; i < view.GetStateCount(); ++i)
        if (AnimationStateView* state = view.GetStateAt(i); state != nullptr)
            state->SetTime(lastDirection < 0 ? state->GetLength() : 0.0f);
}

void DirectionalClipPlayer::Start()
{
    if (!Live(eventReceiver))
        return;
    // One valid callback in onFinished is enough to drop the receiver and its message, so the
    // finish is not reported by both paths.
    for (const FinishCallback& f : onFinished)
        if (f.IsValid())
        {
            eventReceiver = nullptr;
            callWhenFinished.clear();
            return;
        }
}

void DirectionalClipPlayer::Update()
{
    float dt = RealTimeDelta();
    if (dt == 0.0f)
        return;
    ClipAnimation* c = Clips();
    if (c == nullptr)
    {
        set_enabled(false);
        return;
    }
    AnimationView& view = c->View();
    bool running = false;
    for (int32_t i = 0; i < view.GetStateCount(); ++i)
    {
        AnimationStateView* state = view.GetStateAt(i);
        if (state == nullptr || !c->IsPlaying(state->GetName()))
            continue;
        // The sign of the speed decides which end counts. With length 0.5, time 0.49, speed 1 and
        // a delta of 0.02, the sum 0.51 is clamped to 0.5 and the state no longer counts as
        // running.
        float move = state->GetSpeed() * dt;
        float time = state->GetTime() + move;
        if (move < 0.0f)
        {
            if (time > 0.0f)
                running = true;
            else
                time = 0.0f;
        }
        else if (time < state->GetLength())
            running = true;
        else
            time = state->GetLength();
        state->SetTime(time);
    }
    view.Sample();
    if (running)
        return;
    // Disabling and clearing notify come before the callbacks, so a callback that calls Play again
    // has its settings left standing.
    set_enabled(false);
    if (!notify)
        return;
    notify = false;
    current = this;
    // Callbacks may add callbacks: run the ones there now, drop the one-shots.
    std::vector<FinishCallback> running_now = onFinished;
    std::vector<FinishCallback> kept;
    for (const FinishCallback& f : running_now)
    {
        if (f.IsValid())
            f.call();
        if (!f.oneShot)
            kept.push_back(f);
    }
    // Callbacks appended during the loop sit behind the copied ones: with two at the start and one
    // appended, index 2 is carried over.
    for (size_t i = running_now.size(); i < onFinished.size(); ++i)
        kept.push_back(onFinished[i]);
    onFinished = std::move(kept);
    if (Live(eventReceiver) && !callWhenFinished.empty())
        eventReceiver->SendMessage(script::StringNew(callWhenFinished.c_str()), nullptr,
                                   ZazavEngine::SendMessageOptions::DontRequireReceiver);
    current = nullptr;
    // Compares with lastDirection as the callbacks left it, so one that plays the clip the other
    // way keeps the object active. A disableDirection of 0 never deactivates.
    if (disableDirection != 0 && disableDirection == lastDirection)
        get_gameObject()->SetActive(false);
}

void RegisterDirectionalClipPlayerClasses(script::ImageBuilder& image)
{
    image.Class<DirectionalClipPlayer>("", "DirectionalClipPlayer")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Start", &DirectionalClipPlayer::Start)
        .Method("Update", &DirectionalClipPlayer::Update);
}

} // namespace zz::game
