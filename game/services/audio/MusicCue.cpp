/*
 * Stages music around sound emitters with small state machines that stand in for coroutines. Begin
 * picks a routine by whether the cue names a track; Update steps each unfinished routine, which
 * runs until its next wait on the game clock. The routines hold only their progress and read
 * levels, times and emitters from the cue as they go. Finish sets the level and track at once when
 * the cue is disabled before a track switch has run.
 */
#include "game/services/audio/MusicCue.h"

#include "game/data/KeyValueArchive.h"
#include "game/services/audio/AudioManager.h"

namespace zz::game
{
namespace
{

// The time scale is read once, when the wait begins: 2 seconds at scale 0.5 end after 1 second of
// game clock, and a later scale change does not move that end.
float WaitEnd(float seconds)
{
    return Audio().GameClockTime() + seconds * Audio().TimeScale();
}

bool WaitOver(float end)
{
    return Audio().GameClockTime() >= end;
}

// Encodes each 16-bit unit by itself into one to three bytes; 0x00E9, for example, becomes C3 A9.
std::string Utf8(const Text& t)
{
    std::string out;
    for (char16_t c : t)
    {
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Replaces only the first occurrence of each mark; a format without a mark passes through
// unchanged.
std::string Fill(std::string format, const std::string& a, const std::string& b)
{
    auto put = [&](const std::string& mark, const std::string& value) {
        if (auto at = format.find(mark); at != std::string::npos)
            format.replace(at, mark.size(), value);
    };
    put("{0}", a);
    put("{1}", b);
    return format;
}

} // namespace

// ---- SoundEmitter

void SoundEmitter::Play()
{
    // An emitter without a name returns before the fade-out below, so a sound already started goes
    // on.
    if (soundName.empty())
        return;
    AudioManager* m = AudioManager::get_Instance();
    if (playId != 0)
    {
        if (m != nullptr)
            m->FadeOutSound(playId);
        // Forgotten at once, so during a delay the emitter does not report the sound that is
        // fading out.
        playId = 0;
    }
    if (delay > 0.0f)
    {
        waiting = true;
        // Playing again while a delay is pending moves the end of that wait instead of queuing a
        // second start.
        waitEnd = WaitEnd(delay);
        return;
    }
    Start();
}

void SoundEmitter::Start()
{
    // Cleared before playing, so Update starts the sound once per wait and an immediate start
    // cancels a pending one.
    waiting = false;
    if (AudioManager* m = AudioManager::get_Instance())
        playId = m->PlaySound(soundName, target, loop, follow, volume, pitch);
}

void SoundEmitter::Update()
{
    if (waiting && WaitOver(waitEnd))
        Start();
}

float SoundEmitter::GetLength() const
{
    // Looks the player up by id on each call, so the emitter holds no pointer to a pooled player
    // that may have moved on to another sound.
    AudioManager* m = AudioManager::get_Instance();
    SoundPlayer* p = m != nullptr ? m->FindPlayer(playId) : nullptr;
    return p != nullptr ? p->GetClipLength() : 0.0f;
}

// ---- records

MusicCueSettings MusicCueSettings::Transition()
{
    MusicCueSettings s;
    s.restoreSeconds = 0.0f;
    // Must be above zero: Duck refuses otherwise, and the switch routine would end before reaching
    // the new track.
    s.duckSeconds = 2.0f;
    s.duckLevel = 0.0f;
    s.restoreLevel = 1.0f;
    s.trackName = kTransitionTrack;
    return s;
}

void MusicCueRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kRestoreSecondsKey, restoreSeconds);
    KeyValueArchive::SerializeField(archive, kDuckSecondsKey, duckSeconds);
    KeyValueArchive::SerializeField(archive, kDuckLevelKey, duckLevel);
    KeyValueArchive::SerializeField(archive, kRestoreLevelKey, restoreLevel);
    KeyValueArchive::SerializeField(archive, kTrackNameKey, trackName);
}

MusicCueRecord MusicCueRecord::Parse(const Text& text)
{
    MusicCueRecord r;
    KeyValueArchive::Deserialize(&text, r);
    return r;
}

MusicCueSettings MusicCueRecord::ToSettings() const
{
    MusicCueSettings s;
    s.restoreSeconds = restoreSeconds;
    s.duckSeconds = duckSeconds;
    s.duckLevel = duckLevel;
    s.restoreLevel = restoreLevel;
    // The track name is the one field that changes form, from 16-bit text to the byte string the
    // audio calls take.
    s.trackName = Utf8(trackName);
    return s;
}

// ---- routines

struct MusicCue::Routine
{
    // A routine is a resumable function: stage says where to continue, and waiting with waitEnd
    // says when. Step returns false while a wait is pending and is called again on the next
    // Update.
    virtual ~Routine() = default;
    // Runs until the next wait; true once finished.
    virtual bool Step(MusicCue& cue) = 0;
    // A routine this one started without waiting for it.
    virtual std::unique_ptr<Routine> TakeSpawned() { return nullptr; }
    bool Waiting() const { return waiting && !WaitOver(waitEnd); }
    void Wait(float seconds)
    {
        waiting = true;
        waitEnd = WaitEnd(seconds);
    }
    bool waiting = false;
    float waitEnd = 0.0f;
    int stage = 0;
};

namespace
{

// Plays the cue's emitters one after another, each wait lasting the clip length the emitter
// reports. The last wait is also served before the routine finishes, so whatever follows it comes
// after the final sound.
struct SequenceRoutine final : MusicCue::Routine
{
    size_t i = 0;
    bool Step(MusicCue& cue) override
    {
        while (true)
        {
            if (Waiting())
                return false;
            waiting = false;
            if (i >= cue.emitters.size())
                return true;
            SoundEmitter* e = cue.emitters[i];
            if (e != nullptr && e->Alive())
            {
                e->Play();
                // A length of 0 is over immediately, so the loop moves on to the next emitter
                // within the same step.
                Wait(e->GetLength());
            }
            else
                Audio().LogWarning(Fill(MusicCue::kMissingEmitterFormat, cue.objectName, std::to_string(i)));
            // Advanced before the wait is served, so the next step resumes with the following
            // emitter.
            ++i;
        }
    }
};

// Lowers the music, plays the emitters, then raises the music again. The inner sequence keeps its
// own wait, so this routine stays in stage 2 and steps it until it is done.
struct DuckRoutine final : MusicCue::Routine
{
    std::unique_ptr<SequenceRoutine> sequence;
    bool Step(MusicCue& cue) override
    {
        while (true)
        {
            if (Waiting())
                return false;
            waiting = false;
            switch (stage)
            {
            case 0:
                // The emptiness test comes first, so a cue with nothing to play leaves the music
                // level untouched.
                if (cue.emitters.empty() || !cue.Duck())
                    return true;
                // Fade and hold are served as one wait: with the default 1 second duck and no
                // hold, the first emitter plays after 1 second at scale 1.
                Wait(cue.duckSeconds + cue.holdSeconds);
                stage = 1;
                break;
            case 1:
                sequence = std::make_unique<SequenceRoutine>();
                stage = 2;
                [[fallthrough]];
            case 2:
                if (!sequence->Step(cue))
                    return false;
                cue.Restore();
                return true;
            default:
                return true;
            }
        }
    }
};

// Fades the old track down, holds, then starts the new one. It needs no emitters, and it ends as
// soon as the track is started, handing the emitter sequence over as a separate routine.
struct SwitchRoutine final : MusicCue::Routine
{
    std::unique_ptr<SequenceRoutine> started;
    std::unique_ptr<Routine> TakeSpawned() override { return std::move(started); }
    bool Step(MusicCue& cue) override
    {
        while (true)
        {
            if (Waiting())
                return false;
            waiting = false;
            switch (stage)
            {
            case 0:
                if (!cue.Duck())
                    return true;
                Wait(cue.duckSeconds);
                stage = 1;
                break;
            case 1:
                stage = 2;
                // With no hold the loop goes straight on to stage 2 in the same step.
                if (cue.holdSeconds != 0.0f)
                    Wait(cue.holdSeconds);
                break;
            case 2:
                // The fade of the new track goes to restoreLevel, so no separate Restore follows
                // the emitters here.
                if (AudioManager* m = AudioManager::get_Instance())
                    m->PlayMusicFaded(cue.trackName, cue.restoreLevel, cue.restoreSeconds);
                // Tells Finish that the track is already switched, so disabling the cue later does
                // not start it again.
                cue.handled = true;
                started = std::make_unique<SequenceRoutine>();
                stage = 3;
                return true;
            default:
                return true;
            }
        }
    }
};

} // namespace

// Defined here because the vector of unique_ptr needs the complete Routine type, which the header
// only declares.
MusicCue::MusicCue() = default;
MusicCue::~MusicCue() = default;

void MusicCue::StartRoutine(std::unique_ptr<Routine> routine)
{
    // A coroutine runs up to its first wait when started.
    if (!routine->Step(*this))
    {
        routines.push_back(std::move(routine));
        return;
    }
    // A routine that finishes in its first step is not stored, but what it spawned must still be
    // started.
    if (std::unique_ptr<Routine> next = routine->TakeSpawned())
        StartRoutine(std::move(next));
}

void MusicCue::Begin()
{
    handled = false;
    if (!trackName.empty())
    {
        StartRoutine(std::make_unique<SwitchRoutine>());
    }
    else
        StartRoutine(std::make_unique<DuckRoutine>());
}

bool MusicCue::Duck()
{
    // False tells the routine to end without its later stages. A missing manager still yields
    // true, so the timing runs on without a fade.
    if (duckSeconds <= 0.0f)
        return false;
    if (AudioManager* m = AudioManager::get_Instance())
        m->FadeMusicTo(duckLevel, duckSeconds);
    return true;
}

bool MusicCue::Restore()
{
    // Without a restore time the level stays where the duck left it.
    if (restoreSeconds <= 0.0f)
        return false;
    if (AudioManager* m = AudioManager::get_Instance())
        m->FadeMusicTo(restoreLevel, restoreSeconds);
    return true;
}

void MusicCue::Finish()
{
    // Set by the switch routine once it reaches the new track; a cue cut off during its duck or
    // hold gets its level and track below.
    if (handled)
        return;
    if (AudioManager* m = AudioManager::get_Instance())
    {
        m->FadeMusicTo(restoreLevel, 0.0f);
        m->PlayMusic(trackName);
    }
}

void MusicCue::Configure(const MusicCueSettings& s)
{
    restoreSeconds = s.restoreSeconds;
    duckSeconds = s.duckSeconds;
    duckLevel = s.duckLevel;
    restoreLevel = s.restoreLevel;
    trackName = s.trackName;
    // The settings carry no hold and no emitters, so leftovers from the cue's earlier setup are
    // cleared before Begin reads them.
    holdSeconds = 0.0f;
    emitters.clear();
    reserved = 0;
    Begin();
}

void MusicCue::Update()
{
    // A routine may start another: walk by index.
    for (size_t i = 0; i < routines.size();)
    {
        if (routines[i]->Step(*this))
        {
            // Taken before the erase, which destroys the routine that owns it. The index stays put
            // because the next routine moves into this slot.
            std::unique_ptr<Routine> next = routines[i]->TakeSpawned();
            routines.erase(routines.begin() + std::ptrdiff_t(i));
            if (next)
                StartRoutine(std::move(next));
        }
        else
            ++i;
    }
}

void MusicCue::OnDisable()
{
    // Dropped first, so no half-done duck resumes on a later Update after Finish has set the
    // level.
    routines.clear();
    Finish();
}

void PlayMusicCue(MusicCue* cue, const MusicCueSettings& settings)
{
    if (cue == nullptr)
    {
        Audio().LogWarning(MusicCue::kNoCueWarning);
        return;
    }
    cue->Configure(settings);
}

} // namespace zz::game
