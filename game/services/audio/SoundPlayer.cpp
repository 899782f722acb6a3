/*
 * Runs one engine voice from Play to Stop, with three companions that act between them: a timer
 * that ends one-shots, a follower that pans towards a target and a fade-out. They work only while
 * UpdateCompanions is called each frame, and both natural endings go through Stop. Play and
 * unforced Stop share a play count, and the last Stop returns the player to the manager's pool and
 * deactivates its object.
 */
#include "game/services/audio/SoundPlayer.h"

#include <algorithm>
#include <cmath>

#include "game/services/audio/AudioManager.h"

namespace zz::game
{

void SoundStopTimer::Arm(SoundPlayer* p, float seconds)
{
    enabled = true;
    player = p;
    // Measured in real time, so the game clock's scale has no effect on when a one-shot ends.
    endTime = Audio().RealtimeSinceStartup() + seconds;
}

void SoundStopTimer::Update()
{
    if (Audio().RealtimeSinceStartup() > endTime)
    {
        // Switched off here because an unforced Stop returns early while plays are still counted,
        // leaving the timer untouched.
        enabled = false;
        if (player != nullptr)
            player->Stop(false);
    }
}

void SoundPanFollower::Attach(SoundPlayer* p)
{
    enabled = true;
    player = p;
}

void SoundPanFollower::Update()
{
    if (player == nullptr || !player->IsPlaying())
        return;
    const AudioTargetRef& target = player->GetFollowTarget();
    // With the target gone, the sound keeps its last pan.
    if (!target || !target->Alive())
        return;
    AudioCameraRef camera = AudioManager::FindCameraForLayer(target->Layer());
    if (!camera)
        return;
    const float x = camera->ViewportX(target->WorldX(), target->WorldY(), target->WorldZ());
    // Maps the viewport's 0 to 1 onto a pan of -1 to 1: x of 0.75 gives 0.5. Off screen the value
    // passes 1, and SetPan turns the excess into attenuation.
    player->SetPan((x - 0.5f) * 2.0f);
}

void SoundFadeOut::Attach(SoundPlayer* p)
{
    enabled = true;
    player = p;
}

void SoundFadeOut::Update()
{
    if (player == nullptr || !player->IsPlaying())
        return;
    // Takes off one full unit of volume per second, so a sound at 0.5 fades out in about half a
    // second.
    const float v = player->GetVolume() - Audio().SmoothDeltaTime();
    if (v > 0.0f)
        player->SetVolume(v);
    else
    {
        player->Stop(false);
        enabled = false;
    }
}

float SoundPlayer::PanAttenuation(float excess)
{
    // Halves the volume at an excess of 1 and reaches silence at 2.
    return std::clamp(1.0f - 0.5f * excess, 0.0f, 1.0f);
}

int32_t SoundPlayer::MakePlayId(int32_t clipHash, int32_t frame)
{
    // The low 16 bits of the clip hash sit above the low 16 bits of the frame: hash 0x12345 in
    // frame 7 gives 0x23450007. The same clip played twice in one frame gets the same id. Unsigned
    // arithmetic keeps the shift clear of signed overflow.
    const uint32_t id = ((uint32_t(clipHash) & 0xFFFFu) << 16) | (uint32_t(frame) & 0xFFFFu);
    return int32_t(id);
}

SoundPlayer::SoundPlayer(AudioNode& parent)
{
    source = Audio().CreateVoice(parent);
    // The companions start disabled; the object stays active until the first stop.
    stopTimer.enabled = false;
    panFollower.enabled = false;
    fadeOut.enabled = false;
}

void SoundPlayer::SetClip(const AudioClipEntryPtr& entry)
{
    if (SourceAlive())
        source->SetClip(entry ? entry->clip : nullptr);
}

void SoundPlayer::ClearClip()
{
    if (SourceAlive())
        source->SetClip(nullptr);
    playId = 0;
}

int32_t SoundPlayer::Play(bool loop, bool follow, bool registerActive)
{
    // Stop deactivates the object, so it must be made active again before the source can play.
    Activate();
    if (!SourceAlive())
        return playId;
    AudioClipRef clip = source->Clip();
    // Without a live clip the previous id is returned, and the count and companions stay as they
    // were.
    if (!clip || !clip->Alive())
        return playId;
    playId = MakePlayId(clip->HashCode(), Audio().FrameCount());
    source->SetLoop(loop);
    source->Play();
    paused = false;
    // A loop has no natural end, so a timer left over from an earlier one-shot must not stop it.
    if (loop)
        stopTimer.enabled = false;
    else
        stopTimer.Arm(this, GetClipLength());
    if (follow)
        panFollower.Attach(this);
    else
        panFollower.enabled = false;
    // Cancels a fade begun for an earlier sound, which would otherwise silence this one.
    fadeOut.enabled = false;
    // Each play adds one; an unforced Stop takes one away.
    ++playCount;
    if (registerActive)
        if (AudioManager* m = AudioManager::get_Instance())
            m->AddActive(this);
    return playId;
}

void SoundPlayer::Stop(bool force)
{
    // A forced stop drops all counted plays. Otherwise only the last one stops the voice: after
    // two plays, the first Stop(false) just lowers the count to 1.
    if (force)
        playCount = 0;
    else if (--playCount > 0)
        return;
    // False after DestroyObject, so a destroyed player is not put back into the pool.
    const bool companions = companionsAlive && source && source->SourceAlive();
    if (companions)
    {
        if (AudioManager* m = AudioManager::get_Instance())
            m->ReturnToPool(this);
        stopTimer.enabled = false;
        panFollower.enabled = false;
        fadeOut.enabled = false;
    }
    if (SourceAlive())
        source->Stop();
    paused = false;
    playId = 0;
    Deactivate();
}

void SoundPlayer::Pause()
{
    if (!SourceAlive())
        return;
    source->Pause();
    paused = true;
}

void SoundPlayer::Resume()
{
    if (!SourceAlive())
        return;
    source->Play();
    paused = false;
}

void SoundPlayer::FadeOut()
{
    // A voice that is not playing is left alone, since the fade only advances during playback.
    if (IsPlaying())
        fadeOut.Attach(this);
}

bool SoundPlayer::IsPlaying() const
{
    return SourceAlive() && source->IsPlaying();
}

bool SoundPlayer::IsLooping() const
{
    return SourceAlive() && source->Loop();
}

float SoundPlayer::GetClipLength() const
{
    if (!SourceAlive())
        return 0.0f;
    AudioClipRef clip = source->Clip();
    return clip && clip->Alive() ? clip->Length() : 0.0f;
}

void SoundPlayer::SetVolume(float v)
{
    volume = std::clamp(v, 0.0f, 1.0f);
    ApplyVolume();
}

void SoundPlayer::SetVolumeScale(float s)
{
    volumeScale = std::clamp(s, 0.0f, 1.0f);
    ApplyVolume();
}

void SoundPlayer::ApplyVolume()
{
    // The three factors multiply: volume 0.8, scale 0.5 and attenuation 0.5 give 0.2 at the
    // source.
    if (SourceAlive())
        source->SetVolume(panAttenuation * (volumeScale * volume));
}

float SoundPlayer::GetSourceVolume() const
{
    return SourceAlive() ? source->Volume() : 0.0f;
}

void SoundPlayer::SetPan(float p)
{
    if (!SourceAlive())
        return;
    source->SetPan(std::clamp(p, -1.0f, 1.0f));
    const float a = std::fabs(p);
    // Uses the unclamped pan: 1.5 plays fully to one side at 0.75 of the volume. Within -1 to 1
    // the attenuation returns to 1.
    panAttenuation = a <= 1.0f ? 1.0f : PanAttenuation(a - 1.0f);
    // Pushes the new attenuation to the source; the stored volume keeps its value.
    SetVolume(volume);
}

float SoundPlayer::GetPan() const
{
    return SourceAlive() ? source->Pan() : 0.0f;
}

void SoundPlayer::SetPitch(float p)
{
    // The engine refuses invalid pitches itself.
    if (SourceAlive())
        source->SetPitch(p);
}

float SoundPlayer::GetPitch() const
{
    return SourceAlive() ? source->Pitch() : 0.0f;
}

void SoundPlayer::SetTime(float seconds)
{
    if (SourceAlive())
        source->SetTime(seconds);
}

float SoundPlayer::GetTime() const
{
    return SourceAlive() ? source->Time() : 0.0f;
}

void SoundPlayer::Activate()
{
    if (source)
        source->SetActive(true);
}

void SoundPlayer::Deactivate()
{
    if (source)
        source->SetActive(false);
}

void SoundPlayer::DestroyObject()
{
    // Makes later UpdateCompanions calls return at once and keeps Stop from using the pool.
    companionsAlive = false;
    stopTimer.enabled = panFollower.enabled = fadeOut.enabled = false;
    if (source)
        source->Destroy();
}

void SoundPlayer::UpdateCompanions()
{
    if (!companionsAlive)
        return;
    // Component order on the object: timer, follower, fade-out.
    if (stopTimer.enabled)
        stopTimer.Update();
    // Each flag is read just before its turn, so when the timer's Stop ends the sound, the other
    // two are skipped in the same pass.
    if (panFollower.enabled)
        panFollower.Update();
    if (fadeOut.enabled)
        fadeOut.Update();
}

} // namespace zz::game
