#include "game/combat/animation/AnimationPlayer.h"

namespace zz::game
{

const RootMotionMask AnimationPlayer::DefaultMask{};

AnimationTrack::AnimationTrack(std::string name, AnimationStateView* state) : name(std::move(name)), engineState(state) {}
void AnimationTrack::InitFrames(const ClipEntry*) {}
void AnimationTrack::SetWeight(int32_t) {}
void AnimationTrack::SetFrame(int32_t) {}
void AnimationTrack::Start(const RootMotionMask&, int32_t) {}
void AnimationTrack::Stop() {}
void AnimationTrack::AdvanceFrame() {}
void AnimationTrack::StepWeight(int32_t) {}
FixedVector3 AnimationTrack::TakeRootDelta() { return {}; }
void AnimationTrack::AdvanceTime(int32_t, float) {}
void AnimationTrack::FadeSampleWeight(float) {}
void AnimationTrack::FireFrameEvents(AnimationPlayer&) {}
void AnimationTrack::WriteState(GameBinaryWriter&) {}
void AnimationTrack::ReadState(GameBinaryReader&) {}
void AnimationTrack::Dump(std::string&, int32_t) const {}

bool PlayingTrackList::Contains(const AnimationTrack*) const { return false; }
void PlayingTrackList::Write(GameBinaryWriter&) {}
void PlayingTrackList::Read(GameBinaryReader&) {}

AnimationPlayer::AnimationPlayer() = default;
AnimationPlayer::~AnimationPlayer() = default;
void AnimationPlayer::SetAnimation(std::unique_ptr<AnimationView> view) { animation = std::move(view); }
void AnimationPlayer::Awake() {}
ZazavEngine::GameObject* AnimationPlayer::FindRootObject() { return nullptr; }
void AnimationPlayer::Initialise(const AnimationClipData*) {}
void AnimationPlayer::AddListener(AnimationEventListener*) {}
void AnimationPlayer::RemoveListener(AnimationEventListener*) {}
void AnimationPlayer::Play(const std::string&, int32_t, const FrameEventList*, int32_t, const RootMotionMask&, bool) {}
void AnimationPlayer::PlayNoFade(const std::string&, const FrameEventList*, int32_t, const RootMotionMask&, bool) {}
void AnimationPlayer::PlayWithDefaultMask(const std::string&, const FrameEventList*, int32_t) {}
void AnimationPlayer::StopAll() {}
void AnimationPlayer::Seek(const std::string&, int32_t) {}
void AnimationPlayer::Tick() {}
void AnimationPlayer::Present(float) {}
void AnimationPlayer::Advance(float) {}
void AnimationPlayer::Pause(int32_t, bool) {}
void AnimationPlayer::SetPausedIndefinitely(bool) {}
bool AnimationPlayer::IsRunning() const { return true; }
FixedVector3 AnimationPlayer::TakeRootMotion() { return {}; }
int32_t AnimationPlayer::GetCurrentFrame() const { return -1; }
int32_t AnimationPlayer::GetCurrentFrameCount() const { return 0; }
float AnimationPlayer::GetCurrentDuration() const { return 0.0f; }
ZazavEngine::AnimationClip* AnimationPlayer::GetCurrentClip() const { return nullptr; }
void AnimationPlayer::ScheduleEvent(int32_t, const AnimationEventCallback&) {}
void AnimationPlayer::PrewarmEventPool(int32_t) {}
void AnimationPlayer::DispatchEvent(TextView, DataObject*) {}
void AnimationPlayer::FireEvents() {}
void AnimationPlayer::FireTimedEvents() {}
void AnimationPlayer::WriteState(GameBinaryWriter&) {}
void AnimationPlayer::ReadState(GameBinaryReader&) {}
void AnimationPlayer::ClearLists() {}
void AnimationPlayer::Dump(std::string&, int32_t) const {}
void AnimationPlayer::StepsForTick() {}
void AnimationPlayer::StepFrame() {}
void AnimationPlayer::ApplyRootMotion() {}
void AnimationPlayer::ApplyAttachments() {}
void AnimationPlayer::Interpolate(float) {}
void AnimationPlayer::ApplyPose() {}
AnimationTrack* AnimationPlayer::FindTrack(const std::string&) const { return nullptr; }
void AnimationPlayer::BindOwner(Unit* unit, FixedTransform* placement) { owner = unit, ownerPlacement = placement; }
void AnimationPlayer::ReleaseTimedEvents() {}
bool AnimationPlayer::PauseCountdown() { return false; }
AttachmentTarget* AnimationPlayer::FindAttachmentTarget(const std::string&) { return nullptr; }
std::vector<TimedAnimationEvent*>& AnimationPlayer::Scratch()
{
    static std::vector<TimedAnimationEvent*> scratch;
    return scratch;
}

} // namespace zz::game
