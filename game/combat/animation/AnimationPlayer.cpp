/*
 * Steps animation tracks with the simulation and derives root motion, attachment values and events
 * from the frame reached. Tick, or Advance when driven by seconds, turns the speed into whole
 * calls of StepFrame, which moves the current track, shifts the fade weights, drops tracks that
 * reached zero and then fires events. A track keeps integer state, which drives the simulation and
 * goes into snapshots, apart from a float sample, which Present smooths for display. Initialise
 * must build the tracks before Play can find one by name.
 */
#include "game/combat/animation/AnimationPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine-api/Animation.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationImage.h"
#include "game/data/actions/DataObjectKinds.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/DiagnosticSinks.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{

namespace
{
constexpr int32_t kStep = GameTime::TicksPerStep;

float TickLength()
{
    return GameTime::TickSeconds;
}

bool SimulationPaused()
{
    return GameTime::GetSimTime().IsPaused();
}

// The null test comes first, then the object's own conversion to bool decides, so a pointer that
// is not null can still count as not live.
bool IsLive(ZazavEngine::Object* o)
{
    return o != nullptr && ZazavEngine::Object::op_Implicit(o);
}
} // namespace

const RootMotionMask AnimationPlayer::DefaultMask{};

// ---- AnimationTrack

AnimationTrack::AnimationTrack(std::string name, AnimationStateView* state) : name(std::move(name)), engineState(state)
{
    this->state.Reset();
    if (engineState != nullptr && !engineState->HasClip())
        ReportWarning("AnimationTrack: the state of " + this->name + " has no clip");
}

void AnimationTrack::InitFrames(const ClipEntry* entry)
{
    if (entry != nullptr)
    {
        // The frames are copied so the track does not depend on the clip data staying alive. The
        // pointer set next aims into this same object, so a track must not be moved; the player
        // holds its tracks by unique_ptr.
        ownFrames = entry->frames;
        frames = &ownFrames;
        state.frameCount = static_cast<int32_t>(ownFrames.size());
        // The travel from the first to the last frame, which AdvanceFrame uses at the loop seam: a
        // root going from 0 to 120 on an axis gives 120.
        if (!ownFrames.empty())
            state.loopDelta = ownFrames.back().rootPos - ownFrames.front().rootPos;
        return;
    }
    frames = nullptr;
    // Without frame data the count covers both ends of the clip: a length of 10 ticks gives frames
    // 0 to 10, so 11. A missing state counts as length 0 and gives one frame.
    float length = engineState != nullptr ? engineState->GetLength() : 0.0f;
    // Half to even, as the frame grid of a clip without frame data is read.
    state.frameCount = static_cast<int32_t>(std::nearbyint(length / TickLength())) + 1;
}

void AnimationTrack::SetWeight(int32_t w)
{
    state.weight = w;
    // The state holds whole hundredths and the sample the same weight as a fraction, so 25 becomes
    // 0.25.
    sample.weight = static_cast<float>(w) * 0.01f;
}

void AnimationTrack::SetFrame(int32_t f)
{
    // Forgets which frame last fired its events; otherwise a jump back onto that frame would leave
    // them silent.
    state.lastEventFrame = -1;
    // The lower bound first: an empty clip ends on -1.
    if (f < 0)
        f = 0;
    if (f > state.frameCount - 1)
        f = state.frameCount - 1;
    state.frame = f;
    sample.time = static_cast<float>(state.frame) * TickLength();
}

bool AnimationTrack::HasFrameAt(int32_t f) const
{
    // False for a track without frame data and for the -1 of an empty clip, so callers use it as
    // the guard before indexing.
    return frames != nullptr && f >= 0 && f < static_cast<int32_t>(frames->size());
}

void AnimationTrack::Start(const RootMotionMask& newMask, int32_t loopLimit)
{
    state.loopLimit = loopLimit;
    state.loopCount = 0;
    enabled = true;
    if (engineState != nullptr)
        engineState->SetEnabled(true);
    // Lets FireFrameEvents notice that a listener restarted this track in the middle of its loop.
    ++starts;
    SetFrame(0);
    // The root reference starts on frame 0, so the first delta holds only what the clip moved
    // since this start.
    state.lastRootPos = HasFrameAt(0) ? (*frames)[0].rootPos : FixedVector3::Zero();
    mask = newMask;
}

void AnimationTrack::Stop()
{
    enabled = false;
    if (engineState != nullptr)
        engineState->SetEnabled(false);
    SetWeight(0);
    // StepFrame takes the root delta right after a fade has stopped the track. With the reference
    // on the current frame, that delta is zero.
    if (HasFrameAt(state.frame))
        state.lastRootPos = (*frames)[static_cast<size_t>(state.frame)].rootPos;
}

void AnimationTrack::AdvanceFrame()
{
    state.frame += kStep;
    if (!IsAtEnd())
    {
        // The presented time snaps back to the frame grid on every step.
        sample.time = static_cast<float>(state.frame) * TickLength();
        return;
    }
    state.loopCount += 1;
    // A loop limit of 0 means no limit. Once a limit is reached the track holds its last frame:
    // with 11 frames it stays on frame 10.
    if (state.loopLimit != 0 && state.loopCount >= state.loopLimit)
    {
        state.frame = state.frame > 0 ? state.frameCount - 1 : 0;
        sample.time = static_cast<float>(state.frame) * TickLength();
        return;
    }
    // A clip of one frame (or none) has no seam to wrap over: it stays on its
    // only frame instead of counting past the end.
    if (state.frameCount <= 1)
    {
        state.frame = state.frameCount - 1;
        sample.time = 0.0f;
        return;
    }
    // Frame 0 and the last frame are the same pose: the seam moves the root
    // reference by the clip's travel so the motion stays continuous.
    if (state.frame >= 0)
    {
        // With 11 frames, frame 11 becomes frame 1, because frame 0 would repeat the pose of frame
        // 10. If the travel is 100 and the root reference stood at 100, it becomes 0, so a root
        // position of 10 on frame 1 yields a delta of 10 and not -90.
        state.frame = state.frame - state.frameCount + 1;
        state.lastRootPos = state.lastRootPos - state.loopDelta;
    }
    else
    {
        state.frame = state.frame + state.frameCount + 1;
        state.lastRootPos = state.lastRootPos + state.loopDelta;
    }
    sample.time = 0.0f;
}

void AnimationTrack::StepWeight(int32_t d)
{
    // A step of 0 leaves the weight alone, but the test below still stops a track whose weight is
    // already 0.
    if (d != 0)
        SetWeight(std::clamp(state.weight + d, 0, FullWeight));
    if (state.weight == 0)
        Stop();
}

FixedVector3 AnimationTrack::TakeRootDelta()
{
    if (!mask.Any() || !HasFrameAt(state.frame))
        return FixedVector3::Zero();
    FixedVector3 p = (*frames)[static_cast<size_t>(state.frame)].rootPos;
    FixedVector3 d = FixedVector3::Zero();
    if (mask.x)
        d.x = p.x - state.lastRootPos.x;
    if (mask.y)
        d.y = p.y - state.lastRootPos.y;
    if (mask.z)
        d.z = p.z - state.lastRootPos.z;
    // The reference moves on all axes, including those the mask leaves out, so motion on a masked
    // axis is dropped and does not turn up later as a jump.
    state.lastRootPos = p;
    return d;
}

void AnimationTrack::AdvanceTime(int32_t speedProduct, float dt)
{
    if (engineState == nullptr)
        return;
    // The speed is a product of two percentages, so 100 times 100, or 10000, is normal speed. At
    // 150 and 100, a dt of 0.02 adds 0.03 seconds.
    sample.time += static_cast<float>(speedProduct) * dt / 10000.0f;
    float length = engineState->GetLength();
    // Holds the shown time at the clip's end until the next frame step sets it from the frame
    // again.
    if (sample.time > length)
        sample.time = length;
}

void AnimationTrack::FadeSampleWeight(float d)
{
    // A track at full float weight waits for the next frame step.
    if (sample.weight == 1.0f)
        return;
    sample.weight = std::clamp(sample.weight + d, 0.0f, 1.0f);
}

void AnimationTrack::FireFrameEvents(AnimationPlayer& player)
{
    if (frameEvents == nullptr)
        return;
    // Events of one frame fire once, even when the track stays on that frame or FireEvents runs
    // again before the next step.
    if (state.frame == state.lastEventFrame)
        return;
    // Marked before the dispatch, so a listener that makes events fire again on this frame does
    // not repeat them.
    state.lastEventFrame = state.frame;
    const FrameEventList& list = *frameEvents;
    const int32_t frame = state.frame;
    // Only a restart of this same track ends the loop early. When a listener starts a different
    // clip, the remaining events of this frame still go out.
    const uint32_t startedAs = starts;
    for (const FrameEvent& e : list)
    {
        // Leaving at the first later event relies on the list being sorted by Tick; an event
        // placed behind a later one would not be reached.
        if (e.Tick > frame)
            break;
        if (e.Tick == frame)
            player.DispatchEvent(e.KindName, e.Data.get());
        // A listener restarted this clip: the rest of the old frame is gone.
        if (starts != startedAs)
            return;
    }
    // The end event is sent only for a clip with a loop limit, once its count has reached that
    // limit. An endless clip does not get here.
    if (state.loopLimit != 0 && IsAtEnd() && state.loopCount >= state.loopLimit)
        player.DispatchEvent(AnimationPlayer::EndEventName, nullptr);
}

void AnimationTrack::WriteState(GameBinaryWriter& writer)
{
    // The engine state's values as the simulation gives them to it, never
    // read back: between steps its time and weight move with the display's
    // frames, which the run and a headless replay step differently.
    if (engineState != nullptr)
    {
        state.savedWrapMode = EngineWrapMode(state.loopLimit);
        state.savedTime = static_cast<float>(state.frame) * TickLength();
        state.savedWeight = static_cast<float>(state.weight) / 100.0f;
        state.savedSpeed = kEngineSpeed;
    }
    writer.WriteRaw(state);
    // The frame-event list the track plays: which events fire after a
    // restore depends on it as much as on the frame.
    SimObjectTable::WriteObjectIndex(writer, frameEvents);
}

void AnimationTrack::ReadState(GameBinaryReader& reader)
{
    // Only playing tracks are written, so a track that is being read was enabled.
    enabled = true;
    if (engineState != nullptr)
        engineState->SetEnabled(true);
    reader.ReadRaw(state);
    frameEvents = static_cast<const FrameEventList*>(SimObjectTable::ReadObjectIndex(reader));
    // The sample is not in the record. It is rebuilt from the frame and weight, which puts the
    // display back on the frame grid.
    sample.time = static_cast<float>(state.frame) * TickLength();
    if (engineState != nullptr)
    {
        engineState->SetWrapMode(state.savedWrapMode);
        engineState->SetTime(state.savedTime);
        engineState->SetWeight(state.savedWeight);
        engineState->SetSpeed(state.savedSpeed);
    }
    sample.weight = static_cast<float>(state.weight) / 100.0f;
}

void AnimationTrack::Dump(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth) + name + " sample weight " + std::to_string(sample.weight) + " weight " +
            std::to_string(state.weight) + " frame " + std::to_string(state.frame) + " sample time " +
            std::to_string(sample.time) + "\n";
    text += StringUtil::Indent(depth) + "frameCount " + std::to_string(state.frameCount) + " length " +
            std::to_string(engineState != nullptr ? engineState->GetLength() : 0.0f) + " loopCount " +
            std::to_string(state.loopCount) + " loopLimit " + std::to_string(state.loopLimit) + "\n";
}

// ---- PlayingTrackList

bool PlayingTrackList::Contains(const AnimationTrack* t) const
{
    return std::find(items.begin(), items.end(), t) != items.end();
}

void PlayingTrackList::Write(GameBinaryWriter& writer)
{
    writer.WriteInt32(Count());
    for (AnimationTrack* t : items)
    {
        // A track is named by its index, so a reader must have the same tracks in the same order.
        writer.WriteInt16(t->index);
        t->WriteState(writer);
    }
}

void PlayingTrackList::Read(GameBinaryReader& reader)
{
    // Everything playing now is stopped first, so a track that the record does not mention ends up
    // disabled.
    for (AnimationTrack* t : items)
        t->Stop();
    items.clear();
    int32_t n = reader.ReadInt32();
    int32_t all = tracks != nullptr ? static_cast<int32_t>(tracks->size()) : 0;
    // The count is checked here and each index below, before either is used. When one of them
    // throws, the old playing list is already gone.
    if (n < 0 || n > all)
        throw InvalidOperationError("PlayingTrackList: " + std::to_string(n) + " playing tracks of " +
                                    std::to_string(all));
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t index = reader.ReadInt16();
        if (index < 0 || index >= all)
            throw InvalidOperationError("PlayingTrackList: no track " + std::to_string(index));
        AnimationTrack* t = (*tracks)[static_cast<size_t>(index)].get();
        items.push_back(t);
        t->ReadState(reader);
    }
}

// ---- AnimationPlayer: set-up

AnimationPlayer::AnimationPlayer()
{
    playerState.Reset();
    playing.Bind(&tracks);
}

AnimationPlayer::~AnimationPlayer()
{
    ReleaseTimedEvents();
}

void AnimationPlayer::SetAnimation(std::unique_ptr<AnimationView> view)
{
    animation = std::move(view);
}

void AnimationPlayer::Awake()
{
    playerState.speedPercentA = 100;
    playerState.speedPercentB = 100;
    playerState.pauseMode = AnimationPlayerState::Running;
    playerState.currentIndex = -1;
    rootObject = FindRootObject();
    // A view given through SetAnimation is kept. Without one, the engine component is wrapped if
    // there is one, else a view that only stores values takes its place.
    if (animation == nullptr)
    {
        ZazavEngine::Animation* engine = GetComponent<ZazavEngine::Animation>();
        if (IsLive(engine))
            animation = std::make_unique<EngineAnimationView>(engine);
        else
            animation = std::make_unique<ValueAnimationView>();
    }
    // The component must not run by itself: this player sets time and weight and samples the pose
    // in ApplyPose.
    animation->SetPlayAutomatically(false);
    animation->SetEnabled(false);
}

namespace
{
// Searches depth first and tests the starting transform itself before its children. A transform
// that is not live ends its branch.
ZazavEngine::Transform* FindNamed(ZazavEngine::Transform* t, const std::string& name)
{
    if (!IsLive(t))
        return nullptr;
    if (lookup_detail::NameOf(t) == name)
        return t;
    int32_t n = t->get_childCount();
    for (int32_t i = 0; i < n; ++i)
        if (ZazavEngine::Transform* found = FindNamed(t->GetChild(i), name))
            return found;
    return nullptr;
}
} // namespace

ZazavEngine::GameObject* AnimationPlayer::FindRootObject()
{
    ZazavEngine::Transform* t = FindNamed(get_transform(), RootObjectName);
    return t != nullptr ? t->get_gameObject() : nullptr;
}

void AnimationPlayer::BindOwner(Unit* unit, FixedTransform* placement)
{
    owner = unit;
    ownerPlacement = placement;
}

AttachmentTarget* AnimationPlayer::FindAttachmentTarget(const std::string& name)
{
    // Depth first under the player's transform, the first by that name.
    struct Walk
    {
        static AttachmentTarget* Under(ZazavEngine::Transform* t, const std::string& name)
        {
            // The walk begins with the children, so a target on the player's own object is not
            // found. A child that is not live is skipped together with everything below it.
            int32_t n = t->get_childCount();
            for (int32_t i = 0; i < n; ++i)
            {
                ZazavEngine::Transform* child = t->GetChild(i);
                if (!IsLive(child))
                    continue;
                AttachmentTarget* target = child->GetComponent<AttachmentTarget>();
                if (IsLive(target))
                {
                    // A target without a name of its own goes by the name of its object.
                    const std::string& own =
                        target->targetName.empty() ? lookup_detail::NameOf(child) : target->targetName;
                    if (own == name)
                        return target;
                }
                if (AttachmentTarget* deeper = Under(child, name))
                    return deeper;
            }
            return nullptr;
        }
    };
    ZazavEngine::Transform* root = get_transform();
    return IsLive(root) ? Walk::Under(root, name) : nullptr;
}

AnimationView& AnimationPlayer::View()
{
    // If Initialise runs before Awake without a view, the one made here stays, since Awake then
    // finds the view already set.
    if (animation == nullptr)
        animation = std::make_unique<ValueAnimationView>();
    return *animation;
}

void AnimationPlayer::AddTrack(const std::string& name, AnimationStateView* state, const ClipEntry* entry)
{
    auto track = std::make_unique<AnimationTrack>(name, state);
    track->InitFrames(entry);
    AnimationTrack* t = track.get();
    // byName keeps plain pointers to tracks, which stay valid when this vector grows because it
    // holds unique_ptrs. A second track of the same name still gets an index but cannot be found
    // by name.
    tracks.push_back(std::move(track));
    byName.emplace(name, t); // the first track of a name wins
}

void AnimationPlayer::Initialise(const AnimationClipData* clipData)
{
    AnimationView& view = View();
    if (clipData != nullptr)
    {
        for (const ClipEntry& entry : clipData->clips)
        {
            AnimationStateView* state = view.GetState(entry.name);
            // A clip without a state gets no track, so track indices can differ from clip
            // positions: with the second of three clips missing, the third becomes track 1.
            if (state == nullptr)
            {
                ReportWarning("AnimationPlayer: no animation state " + entry.name);
                continue;
            }
            AddTrack(entry.name, state, &entry);
        }
        // The raw offset is in hundredths, so a raw 150 becomes 1.5.
        rootOffset = ZazavEngine::Vector3{static_cast<float>(clipData->rootOffset.x.raw) * 0.01f,
                                          static_cast<float>(clipData->rootOffset.y.raw) * 0.01f,
                                          static_cast<float>(clipData->rootOffset.z.raw) * 0.01f};
        attachmentTargets.clear();
        // A name that is not found leaves a null in the list. ApplyAttachments pairs values with
        // targets by position, so dropping the entry would shift the ones after it.
        for (const std::string& name : clipData->attachmentNames)
            attachmentTargets.push_back(FindAttachmentTarget(name));
    }
    else
    {
        int32_t n = view.GetStateCount();
        for (int32_t i = 0; i < n; ++i)
            if (AnimationStateView* state = view.GetStateAt(i))
                AddTrack(state->GetName(), state, nullptr);
    }
    // Tracks are appended on every call, so earlier ones keep their index and new ones continue
    // from there.
    for (size_t i = 0; i < tracks.size(); ++i)
        tracks[i]->index = static_cast<int16_t>(i);
    playing.Bind(&tracks);
}

void AnimationPlayer::AddListener(AnimationEventListener* listener)
{
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void AnimationPlayer::RemoveListener(AnimationEventListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

// ---- Playback

AnimationTrack* AnimationPlayer::FindTrack(const std::string& name) const
{
    auto it = byName.find(name);
    return it != byName.end() ? it->second : nullptr;
}

void AnimationPlayer::Play(const std::string& name, int32_t fadeTicks, const FrameEventList* frameEvents,
                           int32_t loopLimit, const RootMotionMask& mask, bool keepIfCurrent)
{
    AnimationTrack* t = FindTrack(name);
    // An unknown name changes nothing, and the clip already playing goes on.
    if (t == nullptr)
        return;
    if (t->engineState != nullptr)
        t->engineState->SetWrapMode(AnimationTrack::EngineWrapMode(loopLimit));
    // Only the pointer is kept, so the list must stay alive for as long as the track may fire from
    // it or be saved.
    t->frameEvents = frameEvents;
    // For a different clip, pending timed events are dropped in either case. With a fade, the old
    // tracks stay in the list and lose weight in StepFrame while this one gains it. Without a
    // fade, they stop at once and this one starts at full weight.
    if (t != current)
    {
        ReleaseTimedEvents();
        if (fadeTicks >= 1)
        {
            // At least one hundredth per step: a fade longer than the missing
            // weight would otherwise never raise the clip and drop it at once.
            playerState.fadeStep = std::max(1, kStep * (AnimationTrack::FullWeight - t->state.weight) / fadeTicks);
            // The same fade for the display, as weight per second: from 0 over half a second the
            // rate is 2, which Interpolate multiplies by the time passed.
            playerState.fadeRate = (1.0f - t->sample.weight) / (static_cast<float>(fadeTicks) * TickLength());
        }
        else
        {
            StopAll();
            t->SetWeight(AnimationTrack::FullWeight);
            playerState.fadeStep = 0;
        }
    }
    else
    {
        // The clip goes on from its present frame with the new event list and wrap mode. Its loop
        // count starts again, and the mask passed in is not used.
        if (keepIfCurrent)
        {
            t->state.loopLimit = loopLimit;
            t->state.loopCount = 0;
            return;
        }
        // StopAll sets the weight of this track to 0 as well, so full weight has to be set after
        // it.
        StopAll();
        t->SetWeight(AnimationTrack::FullWeight);
        playerState.fadeStep = 0;
    }
    // Time left over from the clip before would make the new one take its first step too early.
    timeAccumulator = 0.0f;
    playerState.subTick = 0;
    current = t;
    playerState.currentIndex = t->index;
    t->Start(mask, loopLimit);
    if (!playing.Contains(t))
        playing.Add(t);
    // Frame 0 fires now, because the next step moves past it. This comes last, since a listener
    // may call Play again and must find the new clip fully set up.
    FireEvents();
}

void AnimationPlayer::PlayNoFade(const std::string& name, const FrameEventList* frameEvents, int32_t loopLimit,
                                 const RootMotionMask& mask, bool keepIfCurrent)
{
    Play(name, 0, frameEvents, loopLimit, mask, keepIfCurrent);
}

void AnimationPlayer::PlayWithDefaultMask(const std::string& name, const FrameEventList* frameEvents, int32_t loopLimit)
{
    Play(name, 0, frameEvents, loopLimit, DefaultMask, true);
}

void AnimationPlayer::StopAll()
{
    ReleaseTimedEvents();
    timeAccumulator = 0.0f;
    playerState.subTick = 0;
    // The tracks are stopped before the list is emptied, since the list is what tells which of
    // them are playing.
    for (AnimationTrack* t : playing.items)
        t->Stop();
    current = nullptr;
    playerState.currentIndex = -1;
    playing.Clear();
}

// The clip must be the current one already: the name only finds and enables a state of the view,
// while the frame is set on the current track. No events fire.
void AnimationPlayer::Seek(const std::string& name, int32_t frame)
{
    AnimationStateView* state = animation != nullptr ? animation->GetState(name) : nullptr;
    if (state == nullptr || current == nullptr)
        return;
    state->SetEnabled(true);
    current->SetWeight(AnimationTrack::FullWeight);
    current->SetFrame(frame);
    // SetFrame leaves the root reference where it was, so this delta covers the whole jump.
    playerState.stepDelta = current->TakeRootDelta();
    playerState.subTick = 0;
    ApplyRootMotion();
    ApplyPose();
}

bool AnimationPlayer::PauseCountdown()
{
    // The answer uses the mode on entry, so the call that ends a pause still counts as paused.
    // After Pause(2, true), the first call takes the count to 1, the second to 0, the third
    // switches to Running, and the fourth is the first to play. PauseNextTick lets one more tick
    // play before that.
    uint8_t m = playerState.pauseMode;
    if (m == AnimationPlayerState::PausedCounting)
    {
        if (playerState.pauseCount <= 0)
            playerState.pauseMode = AnimationPlayerState::Running;
        else
            playerState.pauseCount -= 1;
    }
    else if (m == AnimationPlayerState::PauseNextTick)
        playerState.pauseMode = AnimationPlayerState::PausedCounting;
    return m == AnimationPlayerState::PausedCounting || m == AnimationPlayerState::Paused;
}

void AnimationPlayer::Tick()
{
    if (current == nullptr)
        return;
    // This comes before the simulation's own pause check, so a counted pause goes on running down
    // while the simulation is paused.
    if (PauseCountdown())
        return;
    if (SimulationPaused())
        return;
    // Cleared once per tick and not in StepFrame, because several steps of one tick add up in it.
    playerState.stepDelta = FixedVector3::Zero();
    StepsForTick();
}

void AnimationPlayer::StepsForTick()
{
    // In 64 bits: the product of two table percentages can pass 32 bits.
    int32_t n = IntMath::Saturate(playerState.subTick +
                                  static_cast<int64_t>(playerState.speedPercentB) * playerState.speedPercentA / 100);
    if (n < 100)
    {
        playerState.subTick = n;
        return;
    }
    // subTick keeps the remainder in hundredths of a step. At 150 percent the first tick makes one
    // step and keeps 50, and the second reaches 200, makes two and keeps 0. It is stored before
    // the steps run, so that a Play from an event can set it back to 0.
    playerState.subTick = n - (n / 100) * 100;
    for (int32_t i = n / 100; i > 0; --i)
        StepFrame();
}

void AnimationPlayer::StepFrame()
{
    // Tested on every step, as an event fired by the step before may have stopped the playback.
    if (current == nullptr)
        return;
    // Only the current track advances; tracks that are fading out hold their frame while their
    // weight falls.
    current->AdvanceFrame();
    for (AnimationTrack* t : playing.items)
    {
        t->StepWeight(t == current ? playerState.fadeStep : -playerState.fadeStep);
        playerState.stepDelta = playerState.stepDelta + t->TakeRootDelta();
    }
    // Stopped tracks leave the list only after the loop above has finished with it. Going
    // backwards keeps the indices still to be visited valid.
    for (int32_t i = playing.Count() - 1; i >= 0; --i)
        if (!playing.Get(i)->enabled)
            playing.RemoveAt(i);
    ApplyRootMotion();
    ApplyAttachments();
    // Events come last because a listener may start another clip, which changes the current track
    // and the playing list that the code above relies on.
    FireEvents();
}

// Turns the clip's delta into world motion for TakeRootMotion. A clip delta of x 1, y 0, z 5
// becomes (5, 0, -1) when facing right and (-5, 0, 1) when facing left.
void AnimationPlayer::ApplyRootMotion()
{
    if (ownerPlacement == nullptr)
        return;
    FixedVector3 d = playerState.stepDelta;
    // Overwritten and not added to, since stepDelta already sums the steps of this tick. Motion
    // not fetched before a later tick steps again is replaced.
    playerState.rootMotion = d;
    if (FixedVector3::IsZero(d))
        return;
    // The clip's forward axis (z) becomes world x, signed by facing.
    if (ownerPlacement->GetFacingRight())
        playerState.rootMotion = FixedVector3(d.z, d.y, Fixed::Negate(d.x));
    else
        playerState.rootMotion = FixedVector3(Fixed::Negate(d.z), d.y, d.x);
}

void AnimationPlayer::ApplyAttachments()
{
    if (ownerPlacement == nullptr || current == nullptr || current->frames == nullptr)
        return;
    if (!current->HasFrameAt(current->state.frame))
    {
        ReportWarning("AnimationPlayer: frame " + std::to_string(current->state.frame) + " of " + current->name +
                      " has no frame record");
        return;
    }
    const ClipFrame& f = (*current->frames)[static_cast<size_t>(current->state.frame)];
    // Values and targets are paired by position and the shorter list sets the limit. A null target
    // stands for a name that Initialise did not find.
    size_t n = std::min(f.attachmentValues.size(), attachmentTargets.size());
    for (size_t i = 0; i < n; ++i)
        if (AttachmentTarget* target = attachmentTargets[i])
        {
            const AttachmentValue& v = f.attachmentValues[i];
            target->SetFrameValue(v.first, v.vector, v.second);
        }
}

// The display's path between simulation steps. It moves only the float samples, leaves the integer
// state alone and does not count a pause down. While paused, the pose is still applied but stands
// still.
void AnimationPlayer::Present(float deltaSeconds)
{
    uint8_t m = playerState.pauseMode;
    if (m != AnimationPlayerState::PausedCounting && m != AnimationPlayerState::Paused)
        Interpolate(deltaSeconds);
    ApplyPose();
}

void AnimationPlayer::Interpolate(float dt)
{
    if (SimulationPaused())
        return;
    float rate = playerState.fadeRate * dt;
    if (current != nullptr)
        current->AdvanceTime(playerState.speedPercentA * playerState.speedPercentB, dt);
    for (AnimationTrack* t : playing.items)
        t->FadeSampleWeight(t == current ? rate : -rate);
}

void AnimationPlayer::ApplyPose()
{
    for (AnimationTrack* t : playing.items)
        if (t->engineState != nullptr)
        {
            t->engineState->SetTime(t->sample.time);
            t->engineState->SetWeight(t->sample.weight);
        }
    if (animation != nullptr)
        animation->Sample();
    // The root object is put back on its fixed offset after sampling, since the clip's travel is
    // already delivered as root motion and would otherwise be able to show twice.
    if (rootObject != nullptr && IsLive(rootObject))
        rootObject->get_transform()->set_localPosition(rootOffset);
}

void AnimationPlayer::Advance(float deltaSeconds)
{
    if (current == nullptr)
        return;
    if (PauseCountdown())
        return;
    if (SimulationPaused())
        return;
    playerState.stepDelta = FixedVector3::Zero();
    Interpolate(deltaSeconds);
    // A frame step moves a track by kStep frames, so at normal speed one is due every kStep ticks.
    // If kStep were 2 and a tick 0.01 seconds, 0.05 seconds would add 0.025, which makes two
    // rounds of the loop and leaves 0.005.
    timeAccumulator += deltaSeconds / static_cast<float>(kStep);
    const float tick = TickLength();
    while (timeAccumulator >= tick)
    {
        // Taken off before stepping, because an event that starts a clip sets the accumulator to 0
        // and so ends this loop.
        timeAccumulator -= tick;
        StepsForTick();
    }
    ApplyPose();
}

void AnimationPlayer::Pause(int32_t ticks, bool atOnce)
{
    playerState.pauseCount = ticks;
    // With PauseNextTick the coming tick still plays, and IsRunning answers true until then.
    playerState.pauseMode = atOnce ? AnimationPlayerState::PausedCounting : AnimationPlayerState::PauseNextTick;
}

void AnimationPlayer::SetPausedIndefinitely(bool on)
{
    // Switching this off also ends a counted pause that is still running.
    playerState.pauseMode = on ? AnimationPlayerState::Paused : AnimationPlayerState::Running;
}

bool AnimationPlayer::IsRunning() const
{
    return playerState.pauseMode != AnimationPlayerState::PausedCounting &&
           playerState.pauseMode != AnimationPlayerState::Paused;
}

FixedVector3 AnimationPlayer::TakeRootMotion()
{
    FixedVector3 m = playerState.rootMotion;
    // Reading clears the motion, so a second call before the next step cannot move the owner
    // twice.
    playerState.rootMotion = FixedVector3::Zero();
    return m;
}

int32_t AnimationPlayer::GetCurrentFrame() const
{
    return current != nullptr ? current->state.frame : -1;
}

int32_t AnimationPlayer::GetCurrentFrameCount() const
{
    return current != nullptr ? current->state.frameCount : 0;
}

float AnimationPlayer::GetCurrentDuration() const
{
    return current != nullptr ? static_cast<float>(current->state.frameCount) * TickLength() : 0.0f;
}

ZazavEngine::AnimationClip* AnimationPlayer::GetCurrentClip() const
{
    return current != nullptr && current->engineState != nullptr ? current->engineState->GetClip() : nullptr;
}

// ---- Events

void AnimationPlayer::ScheduleEvent(int32_t frame, const AnimationEventCallback& callback)
{
    if (!callback)
        return;
    TimedAnimationEvent* e = TimedAnimationEventPool::Take();
    e->frame = frame;
    e->callback = callback;
    // Snapshots write this index in place of the callback, so it is settled when the event is
    // scheduled.
    e->callbackIndex = AnimationCallbackTable::RegisterCallback(callback);
    timedEvents.Add(e);
}

void AnimationPlayer::PrewarmEventPool(int32_t count)
{
    TimedAnimationEventPool::Prewarm(count);
}

void AnimationPlayer::ReleaseTimedEvents()
{
    for (int32_t i = 0; i < timedEvents.Count(); ++i)
        TimedAnimationEventPool::Release(timedEvents.ElementAt(i));
    timedEvents.Clear();
}

void AnimationPlayer::FireEvents()
{
    // A timed callback may start another clip. The current track is read only afterwards, so the
    // frame events come from the clip that is current by then.
    FireTimedEvents();
    if (current != nullptr)
        current->FireFrameEvents(*this);
}

void AnimationPlayer::FireTimedEvents()
{
    // The scratch list is shared: a callback that starts a clip (whose Play
    // fires events again) leaves its timed events to the next step.
    static bool firing = false;
    if (firing)
        return;
    firing = true;
    // Without a current clip this is -1, so events for frame 0 or later wait.
    const int32_t f = current != nullptr ? current->state.frame : -1;
    std::vector<TimedAnimationEvent*>& fired = Scratch();
    fired.clear();
    for (int32_t i = 0; i < timedEvents.Count(); ++i)
    {
        TimedAnimationEvent* e = timedEvents.ElementAt(i);
        // An event is due at its frame or later: one set for frame 7 fires on frame 8 if a step
        // goes from 6 to 8.
        if (e->frame > f)
            continue;
        // Fired events are collected and removed after the walk, since removing one here would
        // shift those not yet visited.
        fired.push_back(e);
        e->Fire();
    }
    for (size_t i = fired.size(); i-- > 0;)
        // A callback that started another clip released them already.
        if (timedEvents.Remove(fired[i]))
            TimedAnimationEventPool::Release(fired[i]);
    fired.clear();
    firing = false;
}

void AnimationPlayer::SetSoundSink(AnimationSoundSink* sink)
{
    // The one refused last: warned about once until the next change.
    static AnimationSoundSink* refused = nullptr;
    // A sink is taken only when none is set, so changing sinks means passing null first. Setting
    // the same sink again is silent.
    if (sink == nullptr || soundSink == nullptr)
    {
        soundSink = sink;
        refused = nullptr;
    }
    else if (soundSink != sink && refused != sink)
    {
        refused = sink;
        GameDebug::LogWarning(kSecondSinkWarning);
    }
}

void AnimationPlayer::DispatchEvent(TextView name, DataObject* argument)
{
    // The names tested here are handled on the spot and do not reach the listeners, even when the
    // argument has a type that the branch cannot use.
    if (name == SoundEventName)
    {
        if (auto* sound = dynamic_cast<SoundData*>(argument); sound != nullptr && soundSink != nullptr)
            soundSink->PlaySound(sound->Clip, get_gameObject(), sound->Volume, 1.0f);
        return;
    }
    if (name == NamedEventName)
    {
        if (auto* named = dynamic_cast<TextData*>(argument))
            EventBus::get_Instance()->PostNamed(
                script::StringNewUTF16(named->Key.data(), static_cast<int32_t>(named->Key.size())), get_gameObject());
        return;
    }
    if (name == BusEventName)
    {
        auto args = script::ArrayOf<script::Object*>::New(1);
        // The bus event is posted without an argument too, with null in its single slot.
        args[0] = argument != nullptr ? AnimationEventArgument::Wrap(argument) : nullptr;
        EventBus::get_Instance()->Post(BusEventId, args);
        return;
    }
    if (name == SpeedEventName)
    {
        if (auto* speed = dynamic_cast<SlowData*>(argument))
            playerState.speedPercentA = speed->Percent;
        return;
    }
    // By index: a listener may remove itself while it is told.
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->OnAnimationEvent(name, argument);
}

// ---- Snapshots and reports

void AnimationPlayer::WriteState(GameBinaryWriter& writer)
{
    // ReadState takes the parts in this order: the player's record, the playing tracks, then the
    // timed events.
    writer.WriteRaw(playerState);
    playing.Write(writer);
    // The pending timed events by value (frame, callback index): pooled
    // events taken during the battle have no track id to be saved by.
    writer.WriteInt32(timedEvents.Count());
    for (int32_t i = 0; i < timedEvents.Count(); ++i)
    {
        const TimedAnimationEvent* e = timedEvents.ElementAt(i);
        writer.WriteInt32(e->frame);
        writer.WriteInt16(e->callbackIndex);
    }
}

void AnimationPlayer::ReadState(GameBinaryReader& reader)
{
    AnimationPlayerState read;
    // Read into a local first, so that a bad track index throws before the player's own state is
    // changed.
    reader.ReadRaw(read);
    if (read.currentIndex < -1 || read.currentIndex >= static_cast<int32_t>(tracks.size()))
        throw InvalidOperationError("AnimationPlayer: no track " + std::to_string(read.currentIndex));
    playerState = read;
    // The flag is cleared on every track, then the read below sets it again for those in the
    // record.
    for (auto& t : tracks)
        t->enabled = false;
    playing.Read(reader);
    current = playerState.currentIndex == -1 ? nullptr : tracks[static_cast<size_t>(playerState.currentIndex)].get();
    ReleaseTimedEvents();
    const int32_t pending = reader.ReadInt32();
    if (pending < 0 || pending > kMaxTimedEvents)
        throw InvalidOperationError("AnimationPlayer: " + std::to_string(pending) + " timed events in a snapshot");
    for (int32_t i = 0; i < pending; ++i)
    {
        TimedAnimationEvent* e = TimedAnimationEventPool::Take();
        e->frame = reader.ReadInt32();
        e->callbackIndex = reader.ReadInt16();
        // If the table no longer holds the callback, the event stays pending with an empty one and
        // does nothing when it is due.
        e->callback = AnimationCallbackTable::GetCallback(e->callbackIndex);
        timedEvents.Add(e);
    }
}

void AnimationPlayer::ClearLists()
{
    ReleaseTimedEvents();
    // The fighter's reset has already started its clip: the current track
    // stays the one playing track, or the snapshot would leave it out and a
    // restore would step it on from wherever it was.
    for (AnimationTrack* t : playing.items)
        if (t != current)
            t->Stop();
    playing.Clear();
    // A current track that has been stopped is not put back, since the list is for enabled tracks.
    if (current != nullptr && current->enabled)
        playing.Add(current);
}

void AnimationPlayer::Dump(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth) + "fadeStep " + std::to_string(playerState.fadeStep) + "\n";
    text += StringUtil::Indent(depth) + "fadeRate " + std::to_string(playerState.fadeRate) + "\n";
    text += StringUtil::Indent(depth) + "speedPercentA " + std::to_string(playerState.speedPercentA) + "\n";
    text += StringUtil::Indent(depth) + "speedPercentB " + std::to_string(playerState.speedPercentB) + "\n";
}

std::vector<TimedAnimationEvent*>& AnimationPlayer::Scratch()
{
    // All players share this list. The room for 16 lets that many events fire together without a
    // regrow, and the flag in FireTimedEvents keeps a nested call from clearing it while in use.
    static std::vector<TimedAnimationEvent*> scratch = []
    {
        std::vector<TimedAnimationEvent*> v;
        v.reserve(16);
        return v;
    }();
    return scratch;
}

} // namespace zz::game
