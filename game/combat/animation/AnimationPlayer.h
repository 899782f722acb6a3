#pragma once
// AnimationPlayer: plays a fighter's clips in whole frames locked to the
// simulation ticks (one frame per tick at 100 %), so frame events, timed
// events, root motion and attachment values are the same on every device and
// in every replay. The engine never advances the clips itself: once per
// rendered frame the player writes each playing clip's time and weight into
// its state and samples once. Between ticks the presented time and weights
// run on smoothly in floats that never feed back into the simulation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "game/combat/animation/AnimationEvents.h"
#include "game/combat/animation/AnimationRecords.h"
#include "game/combat/animation/AnimationView.h"
#include "game/scene/FixedTransform.h"
#include "game/shared/pool/SnapshotList.h"

namespace ZazavEngine
{
class AnimationClip;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{

class Unit;
class AnimationPlayer;
class GameBinaryWriter;
class GameBinaryReader;

// A named receiver of the per-frame attachment values of the clip data.
class AttachmentTarget : public ZazavEngine::MonoBehaviour
{
public:
    virtual void SetFrameValue(int32_t first, const FixedVector3& vector, int32_t second)
    {
        lastFirst = first, lastVector = vector, lastSecond = second;
        ++setCount;
    }
    // The name it is found by; the object's name when empty.
    std::string targetName;
    int32_t lastFirst = 0;
    FixedVector3 lastVector;
    int32_t lastSecond = 0;
    int32_t setCount = 0;
};

// Where the player's sound events go: the audio manager's in the running
// program (the game's image installs it), none in a scene without audio.
class AnimationSoundSink
{
public:
    virtual ~AnimationSoundSink() = default;
    virtual void PlaySound(TextView name, ZazavEngine::GameObject* at, float volume, float pitch) = 0;
};

// The two presentation values written into a track's engine state.
struct TrackSample
{
    float time = 0.0f;   // seconds
    float weight = 0.0f; // 0..1
};

class AnimationTrack
{
public:
    static constexpr int32_t FullWeight = 100;
    static constexpr int32_t InitialWeight = 0;
    // The engine speed of every track: the player's speeds are its own
    // percentages, applied as it advances the presented time.
    static constexpr float kEngineSpeed = 1.0f;
    // The wrap mode a start with that loop limit gives the engine state.
    static uint8_t EngineWrapMode(int32_t loopLimit)
    {
        return loopLimit <= 0 ? AnimationWrap::Loop : AnimationWrap::ClampForever;
    }

    AnimationTrack(std::string name, AnimationStateView* state);

    void InitFrames(const ClipEntry* entry);
    void SetWeight(int32_t w);
    void SetFrame(int32_t f);
    void Start(const RootMotionMask& mask, int32_t loopLimit);
    void Stop();
    void AdvanceFrame();
    void StepWeight(int32_t d);
    FixedVector3 TakeRootDelta();
    void AdvanceTime(int32_t speedProduct, float dt);
    void FadeSampleWeight(float d);
    void FireFrameEvents(AnimationPlayer& player);
    void WriteState(GameBinaryWriter& writer);
    void ReadState(GameBinaryReader& reader);
    void Dump(std::string& text, int32_t depth) const;
    bool HasFrames() const { return frames != nullptr; }
    // A frame record exists for f.
    bool HasFrameAt(int32_t f) const;
    bool IsAtEnd() const { return state.frame < 0 || state.frame >= state.frameCount - 1; }

    std::string name;
    AnimationStateView* engineState = nullptr;
    TrackSample sample;
    int16_t index = -1;
    bool enabled = false;
    const FrameEventList* frameEvents = nullptr;
    const std::vector<ClipFrame>* frames = nullptr;
    RootMotionMask mask;
    AnimationTrackState state;
    // The clip's frame records, copied at set-up; frames points here.
    std::vector<ClipFrame> ownFrames;
    // Counts starts, so an event walk sees its clip restarted under it.
    uint32_t starts = 0;
};

// The playing tracks, bound to the all-tracks list so a snapshot stores them
// by index.
class PlayingTrackList
{
public:
    void Bind(std::vector<std::unique_ptr<AnimationTrack>>* all) { tracks = all; }
    int32_t Count() const { return static_cast<int32_t>(items.size()); }
    AnimationTrack* Get(int32_t i) const { return items[static_cast<size_t>(i)]; }
    bool Contains(const AnimationTrack* t) const;
    void Add(AnimationTrack* t) { items.push_back(t); }
    void RemoveAt(int32_t i) { items.erase(items.begin() + i); }
    void Clear() { items.clear(); }
    // int32 count, then per track its int16 index and its record.
    void Write(GameBinaryWriter& writer);
    // Stops the tracks it held, then reads them back.
    void Read(GameBinaryReader& reader);

    std::vector<AnimationTrack*> items;
    std::vector<std::unique_ptr<AnimationTrack>>* tracks = nullptr;
};

class AnimationPlayer : public ZazavEngine::MonoBehaviour
{
public:
    // The child whose local position is pinned to the root offset.
    static inline std::string RootObjectName = "AnimRoot";
    static inline const Text EndEventName = u"End";
    static inline const Text SoundEventName = u"Sound";
    static inline const Text NamedEventName = u"Text";
    static inline const Text BusEventName = u"Camera";
    static inline const Text SpeedEventName = u"Slow";
    static constexpr int32_t BusEventId = 807;
    static const RootMotionMask DefaultMask;
    static inline AnimationSoundSink* soundSink = nullptr;
    static constexpr const char* kSecondSinkWarning = "AnimationPlayer: a sound sink is installed already; it stays";
    // Null takes the sink away; while one is installed another is refused
    // (the first stays), with one warning in the process.
    static void SetSoundSink(AnimationSoundSink* sink);

    AnimationPlayer();
    ~AnimationPlayer() override;

    // The engine view the player drives; without one Awake takes the
    // engine Animation of the object, else an empty value store.
    void SetAnimation(std::unique_ptr<AnimationView> view);
    AnimationView* GetAnimation() const { return animation.get(); }

    // Set-up.
    virtual void Awake();
    ZazavEngine::GameObject* FindRootObject();
    // The fighter's unit; its placement's facing turns root motion.
    template <class U> void SetOwner(U* unit)
    {
        if constexpr (std::is_same_v<U, Unit>)
            BindOwner(unit, unit);
        else
            BindOwner(nullptr, unit);
    }
    void SetOwner(std::nullptr_t) { BindOwner(nullptr, nullptr); }
    Unit* GetOwner() const { return owner; }
    void Initialise(const AnimationClipData* clipData);
    void AddListener(AnimationEventListener* listener);
    void RemoveListener(AnimationEventListener* listener);

    // Playback.
    void Play(const std::string& name, int32_t fadeTicks, const FrameEventList* frameEvents, int32_t loopLimit,
              const RootMotionMask& mask, bool keepIfCurrent);
    void PlayNoFade(const std::string& name, const FrameEventList* frameEvents, int32_t loopLimit,
                    const RootMotionMask& mask, bool keepIfCurrent);
    void PlayWithDefaultMask(const std::string& name, const FrameEventList* frameEvents, int32_t loopLimit);
    void StopAll();
    void Seek(const std::string& name, int32_t frame);
    virtual void Tick();
    virtual void Present(float deltaSeconds);
    virtual void Advance(float deltaSeconds);
    void Pause(int32_t ticks, bool atOnce);
    void SetPausedIndefinitely(bool on);
    bool IsPausedIndefinitely() const { return playerState.pauseMode == AnimationPlayerState::Paused; }
    bool HasPauseCount() const { return playerState.pauseCount > 0; }
    bool IsRunning() const;
    void ClearPauseCount() { playerState.pauseCount = 0; }
    FixedVector3 TakeRootMotion();
    int32_t GetSpeedPercentA() const { return playerState.speedPercentA; }
    void SetSpeedPercentA(int32_t value) { playerState.speedPercentA = value; }
    int32_t GetSpeedPercentB() const { return playerState.speedPercentB; }
    void SetSpeedPercentB(int32_t value) { playerState.speedPercentB = value; }
    // The unit's name for speed B.
    virtual void SetSecondSpeedPercent(int32_t percent) { SetSpeedPercentB(percent); }
    int32_t GetCurrentFrame() const;
    int32_t GetCurrentFrameCount() const;
    float GetCurrentDuration() const;
    ZazavEngine::AnimationClip* GetCurrentClip() const;
    int32_t GetSubTick() const { return playerState.subTick; }

    // Events.
    void ScheduleEvent(int32_t frame, const AnimationEventCallback& callback);
    static void PrewarmEventPool(int32_t count);
    void DispatchEvent(TextView name, DataObject* argument);
    void FireEvents();
    void FireTimedEvents();

    // Snapshots and reports.
    virtual void WriteState(GameBinaryWriter& writer);
    virtual void ReadState(GameBinaryReader& reader);
    virtual void ClearLists();
    void Dump(std::string& text, int32_t depth) const;

    // Inner steps, reachable for the actor and tests.
    void StepsForTick();
    void StepFrame();
    void ApplyRootMotion();
    void ApplyAttachments();
    void Interpolate(float dt);
    void ApplyPose();
    AnimationTrack* FindTrack(const std::string& name) const;

    const AnimationPlayerState& GetPlayerState() const { return playerState; }
    AnimationTrack* GetCurrent() const { return current; }
    const std::vector<std::unique_ptr<AnimationTrack>>& GetTracks() const { return tracks; }
    const PlayingTrackList& GetPlaying() const { return playing; }
    const SnapshotList<TimedAnimationEvent*>& GetTimedEvents() const { return timedEvents; }
    // More pending timed events than a snapshot may hold is a damaged one.
    static constexpr int32_t kMaxTimedEvents = 256;

    AnimationPlayerState playerState;
    // The unit's older name for speed B, the same field.
    int32_t& secondSpeedPercent = playerState.speedPercentB;

private:
    void BindOwner(Unit* unit, FixedTransform* placement);
    AnimationView& View();
    void AddTrack(const std::string& name, AnimationStateView* state, const ClipEntry* entry);
    void ReleaseTimedEvents();
    bool PauseCountdown();
    AttachmentTarget* FindAttachmentTarget(const std::string& name);

    std::unique_ptr<AnimationView> animation;
    AnimationTrack* current = nullptr;
    PlayingTrackList playing;
    std::vector<std::unique_ptr<AnimationTrack>> tracks;
    std::unordered_map<std::string, AnimationTrack*> byName;
    std::vector<AnimationEventListener*> listeners;
    ZazavEngine::GameObject* rootObject = nullptr;
    float timeAccumulator = 0.0f;
    Unit* owner = nullptr;
    FixedTransform* ownerPlacement = nullptr;
    std::vector<AttachmentTarget*> attachmentTargets;
    ZazavEngine::Vector3 rootOffset{0, 0, 0};
    SnapshotList<TimedAnimationEvent*> timedEvents{6};

    static std::vector<TimedAnimationEvent*>& Scratch();
};

} // namespace zz::game
