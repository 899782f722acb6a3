/*
 * Drives one native video slot through a state machine that Update advances. Each Update first
 * completes a finished file fetch, then loads a newly set name, puts the current frame on the
 * targets and finally polls the native side for the next state, calling listeners when it changes.
 * Load merely records a name, and a fetched file is stored and loaded from Update, so nothing
 * appears unless Update keeps running. Start must come first, since it creates the slot; OnDestroy
 * must come last, since the destructor releases nothing native.
 */
#include "game/services/video/VideoTexturePlayer.h"

#include <cstdio>

namespace zz::game
{
namespace
{
// Cuts blanks, tabs and line ends from both ends, so " a.mp4\n" becomes "a.mp4"; inner blanks
// stay.
std::string Trim(const std::string& text)
{
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    // Text of blanks alone has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The URL's last path component, without query or fragment; empty when
// it could name anything but a plain file in the download folder.
std::string LastPathComponent(const std::string& url)
{
    // The query goes first, so a slash inside it is not taken for a path separator:
    // "a/movie.mp4?x=b/c" gives "movie.mp4". With neither mark present the whole text is kept.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash arrives here with an empty name.
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos)
        return std::string();
    return name;
}

// A name below the persistent data path must stay below it.
bool IsPlainRelativePath(const std::string& name)
{
    // A leading slash marks an absolute path.
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // Checks one part between slashes at a time, so "a/../b" is refused while "a..b" passes. The
    // bound includes size() because a trailing slash leaves start there for one last, empty part.
    while (start <= name.size())
    {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}
} // namespace

// The three services are kept as references and must outlive the player.
VideoTexturePlayer::VideoTexturePlayer(VideoNative& native_, VideoSurface& surface_, VideoFiles& files_)
    : native(native_), surface(surface_), files(files_)
{
}

VideoTexturePlayer::~VideoTexturePlayer() = default;

// Clears just the variable passed in. Other members may still share the same texture, so the
// surface has to accept a repeated destroy.
void VideoTexturePlayer::Destroy(VideoSurface::Texture& texture)
{
    if (texture)
        surface.DestroyTexture(texture);
    texture.reset();
}

void VideoTexturePlayer::Start()
{
    // The native frames come top row first.
    for (size_t i = 0; i < surface.TargetCount(); ++i)
        if (surface.TargetActive(i))
            surface.FlipTarget(i);
    // Load, Play and the other native calls all go to this slot.
    slot = native.Create();
    slotCreated = true;
}

void VideoTexturePlayer::Update()
{
    // Runs ahead of the name check because a finished fetch calls Load, which sets fileName; the
    // video then loads in this same Update.
    StepCoroutine();
    if (fileName.empty())
        return;
    if (!loaded)
    {
        // The old video's texture goes, so GetVideoTexture creates one with the new video's size.
        Destroy(externalTexture);
        const std::string name = Trim(fileName);
        if (native.CanPlayToTexture(name))
            native.Load(slot, name);
        native.SetLoop(slot, loop);
        // Set even when the name cannot be played, so the attempt is not repeated each frame; Load
        // clears it.
        loaded = true;
    }
    if (state == kPlaying || state == kPaused)
    {
        if (!textureReady)
        {
            int32_t w = 0, h = 0;
            native.GetVideoSize(slot, &w, &h);
            // The size is not known yet. This leaves Update as a whole, so the state is not polled
            // below either.
            if (w < 1 || h < 1)
                return;
            Resize();
            if (currentTexture)
            {
                Destroy(previousTexture);
                previousTexture = std::move(currentTexture);
                currentTexture.reset();
            }
            textureReady = true;
        }
        UpdateTexture();
        // Seconds become whole milliseconds, fraction cut: 1.5 gives 1500.
        positionMs = int32_t(native.GetCurrentTime(slot) * 1000.0f);
    }

    // The order is the priority: a finished video wins over everything, and paused or stopped is
    // held next. Without that hold, a paused video that the native side reports as ready would
    // drop to kReady and autoplay from there.
    int32_t next = state;
    if (native.IsFinished(slot))
        next = kEnd;
    else if (state == kPaused || state == kStopped)
        next = state;
    else if (native.IsPlaying(slot))
        next = kPlaying;
    else if (native.IsReady(slot))
        next = kReady;
    // What follows runs on a change of state only, so listeners hear of an ending once although
    // IsFinished may stay true for many frames.
    if (next == state)
        return;
    state = next;
    switch (state)
    {
    case kError:
        OnError(0, 0);
        break;
    case kEnd:
        // Iterates over a copy, so a listener may add or remove listeners without breaking the
        // loop.
        for (auto& listener : std::vector<std::function<void()>>(endListeners))
            listener();
        if (loop)
            PlayFrom(0);
        break;
    case kReady:
        for (auto& listener : std::vector<std::function<void()>>(readyListeners))
            listener();
        if (autoPlay)
            PlayFrom(0);
        // Applied whenever kReady is entered, so the configured volume reaches each newly loaded
        // video.
        native.SetVolume(slot, volume);
        break;
    default:
        break;
    }
}

// Starts or moves playback. A video already playing is just moved; otherwise it is positioned and
// then started.
void VideoTexturePlayer::PlayFrom(int32_t milliseconds)
{
    const float seconds = float(milliseconds) / 1000.0f;
    if (native.IsPlaying(slot))
        native.SeekTo(slot, seconds);
    else
    {
        // In kReady no seek is made, so the position argument has no effect and playback begins
        // where the native side stands.
        if (state != kReady)
            native.SeekTo(slot, seconds);
        native.Play(slot);
    }
    // Update holds kStopped, so it must be left here; from kReady or kEnd, Update moves on by
    // itself once the native side reports playing.
    if (state == kStopped)
        state = kPlaying;
}

void VideoTexturePlayer::UpdateTexture()
{
    Destroy(previousTexture);
    if (state == kPlaying || state == kPaused)
    {
        VideoSurface::Texture texture = GetVideoTexture();
        // Leaving here also delays the first-frame listeners until there is a texture to show.
        if (!texture)
            return;
        for (size_t i = 0; i < surface.TargetCount(); ++i)
            if (surface.TargetActive(i))
                surface.SetTargetTexture(i, texture);
        // Shares the texture with externalTexture; it is a second pointer, not a copy of the
        // frame.
        currentTexture = externalTexture;
    }
    if (!firstFrameSent)
    {
        firstFrameSent = true;
        // Taken out before the calls, so each listener runs once and one registered meanwhile
        // waits for the first frame of a later Load.
        const std::vector<std::function<void()>> listeners = std::move(firstFrameListeners);
        firstFrameListeners.clear();
        for (const auto& listener : listeners)
            listener();
    }
}

// Creates one engine texture per loaded video and points it at the newest native frame on each
// call. While there is no new frame it returns the last texture, which may be null.
VideoSurface::Texture VideoTexturePlayer::GetVideoTexture()
{
    if (!native.IsReady(slot))
        return externalTexture;
    const int64_t handle = native.GetFrameTexture(slot);
    if (handle == 0)
        return externalTexture;
    if (!externalTexture)
    {
        int32_t w = 0, h = 0;
        native.GetVideoSize(slot, &w, &h);
        externalTexture = surface.CreateExternalTexture(w, h, handle);
        if (!externalTexture)
            return nullptr;
    }
    surface.UpdateExternalTexture(externalTexture, handle);
    return externalTexture;
}

// Drops the current video and notes the new name; the native load happens in the next Update,
// which sees loaded as false.
void VideoTexturePlayer::Load(const std::string& name)
{
    if (state != kNotReady)
    {
        textureReady = false;
        native.Unload(slot);
        state = kNotReady;
    }
    firstFrameSent = false;
    loaded = false;
    textureReady = false;
    fileName = name;
    if (slotCreated)
        state = kNotReady;
}

void VideoTexturePlayer::Play()
{
    if (stopped)
    {
        // After Stop the state is kStopped, which PlayFrom turns into kPlaying, so the tests below
        // do not start the video again.
        PlayFrom(0);
        stopped = false;
    }
    if (state == kReady || state == kEnd || state == kStopped)
        PlayFrom(0);
    else if (state == kPaused)
    {
        // Resume continues at the paused position, where PlayFrom(0) would go back to the
        // beginning.
        native.Resume(slot);
        state = kPlaying;
    }
}

// The native video is paused rather than unloaded, so a later Play can seek to 0 and start without
// loading again.
void VideoTexturePlayer::Stop()
{
    if (state == kPlaying)
    {
        native.Pause(slot);
        state = kPaused;
    }
    stopped = true;
    state = kStopped;
    positionMs = 0;
}

void VideoTexturePlayer::Pause()
{
    if (state == kPlaying)
        native.Pause(slot);
    state = kPaused;
}

// Leaves fileName and loaded as they are, so a video already loaded is not loaded again until Load
// is called.
void VideoTexturePlayer::UnLoad()
{
    textureReady = false;
    native.Unload(slot);
    state = kNotReady;
}

void VideoTexturePlayer::SeekTo(int32_t milliseconds)
{
    if (InPlayableState())
        native.SeekTo(slot, float(milliseconds) / 1000.0f);
}

// Outside a playable state the value is dropped, not kept for later; a stored value is applied
// again on kReady.
void VideoTexturePlayer::SetVolume(float value)
{
    if (!InPlayableState())
        return;
    volume = value;
    native.SetVolume(slot, value);
}

int32_t VideoTexturePlayer::GetSeekPosition() const
{
    // Relies on the numeric order of the state constants from kEnd to kPaused. The position is the
    // one Update last sampled, not a live query.
    return state >= kEnd && state <= kPaused ? positionMs : 0;
}

int32_t VideoTexturePlayer::GetDuration()
{
    return InPlayableState() ? int32_t(native.GetDuration(slot) * 1000.0f) : 0;
}

int32_t VideoTexturePlayer::GetVideoWidth()
{
    int32_t w = 0, h = 0;
    native.GetVideoSize(slot, &w, &h);
    return w;
}

int32_t VideoTexturePlayer::GetVideoHeight()
{
    int32_t w = 0, h = 0;
    native.GetVideoSize(slot, &w, &h);
    return h;
}

int32_t VideoTexturePlayer::GetCurrentSeekPercent() const
{
    return state >= kReady && state <= kPaused ? -1 : 0;
}

// Fits the resize targets to the video's proportions. Update calls it once the size is known,
// before the first frame is shown.
void VideoTexturePlayer::Resize()
{
    if (state != kPlaying || surface.ResizeTargetCount() == 0)
        return;
    int32_t w = 0, h = 0;
    native.GetVideoSize(slot, &w, &h);
    if (w < 1 || h < 1)
        return;
    int32_t sw = 0, sh = 0;
    surface.ScreenSize(&sw, &sh);
    if (sw < 1 || sh < 1)
        return;
    // Both ratios are height over width: a 1920x1080 video gives a = 0.5625, and a 1080x1920
    // screen gives s of about 1.78.
    const float a = float(h) / float(w);
    const float s = float(sh) / float(sw);
    for (size_t i = 0; i < surface.ResizeTargetCount(); ++i)
    {
        if (!surface.ResizeTargetExists(i))
            continue;
        VideoSurface::Scale scale = surface.GetLocalScale(i);
        if (fullScreen)
        {
            scale = {20.0f / s, 20.0f / s, 1.0f};
            // Shrinks a video that is relatively taller than the screen. With a = 0.5625 and s =
            // 0.5, x starts at 40 and would give a height of 22.5; scaled by s / a, x is about
            // 35.6 and the height 20.
            const bool shrink = a >= 1.0f ? (s > 1.0f && s < a) : (s < 1.0f && s < a);
            if (shrink)
                scale = {scale.x * s / a, scale.y * s / a, scale.z * s / a};
            // Full screen overrides the configured mode: tall videos keep y and derive x, wide
            // ones keep x and derive y.
            scaleMode = a >= 1.0f ? 2 : 0;
        }
        const float x = scale.x, y = scale.y, z = scale.z;
        // Each mode derives one axis from another. With a = 0.5625, mode 0 turns x = 16 into y =
        // 9, mode 2 turns y = 9 back into x = 16, and mode 6 gives half the height, 4.5.
        switch (scaleMode)
        {
        case 0: scale = {x, a * x, z}; break;
        case 1: scale = {x, y, a * x}; break;
        case 2: scale = {y / a, y, z}; break;
        case 3: scale = {x, y, y / a}; break;
        case 4: scale = {a * z, y, z}; break;
        case 5: scale = {x, a * z, z}; break;
        case 6: scale = {x, 0.5f * a * x, z}; break;
        default: break;
        }
        surface.SetLocalScale(i, scale);
    }
}

void VideoTexturePlayer::OnApplicationPause(bool paused)
{
    if (paused)
    {
        // Saved before positionMs is cleared below, since the return to the foreground starts from
        // it.
        resumePositionMs = positionMs;
        if (state == kPaused)
            pausedBeforeSuspend = true;
        if (state == kPlaying)
            native.Pause(slot);
        stopped = true;
        state = kStopped;
        positionMs = 0;
        return;
    }
    // Cleared so that the next Play does not take its after-Stop branch and restart at 0.
    stopped = false;
    PlayFrom(resumePositionMs);
    if (pausedBeforeSuspend)
    {
        // PlayFrom has just started the video at the saved position; a video paused before the
        // suspension is put back to paused there.
        native.Pause(slot);
        state = kPaused;
        pausedBeforeSuspend = false;
    }
}

// Unlike Pause, which sets kPaused from whatever state, this leaves a video that is not playing
// untouched.
void VideoTexturePlayer::PauseIfPlaying()
{
    if (state != kPlaying)
        return;
    state = kPaused;
    native.Pause(slot);
}

void VideoTexturePlayer::ResumeIfPaused()
{
    if (state == kPaused)
        Play();
}

// Joins both codes as text, the second in brackets: 100 and -110 give "media server died (timed
// out)". A code without a text appears as its number.
std::string VideoTexturePlayer::ErrorDescription(int32_t code, int32_t extra)
{
    auto text = [](int32_t c) -> std::string {
        switch (c)
        {
        case 1: return "unknown media error";
        case 100: return "media server died";
        case 200: return "not valid for progressive playback";
        case -110: return "timed out";
        case -1004: return "input or output error";
        case -1007: return "malformed media";
        case -1010: return "unsupported media";
        default: return std::to_string(c);
        }
    };
    return text(code) + " (" + text(extra) + ")";
}

void VideoTexturePlayer::OnError(int32_t code, int32_t extra)
{
    std::printf("VideoTexturePlayer error: %s\n", ErrorDescription(code, extra).c_str());
    for (auto& listener : std::vector<std::function<void(int32_t, int32_t)>>(errorListeners))
        listener(code, extra);
}

void VideoTexturePlayer::LoadFromStreamingAssets(const std::string& name)
{
    const std::string trimmed = Trim(name);
    // The name is appended to both data folders, so one that could lead out of them is refused
    // before a path is built.
    if (!IsPlainRelativePath(trimmed))
    {
        std::printf("VideoTexturePlayer: \"%s\" is not a name below the data folders\n", trimmed.c_str());
        return;
    }
    const std::string local = files.PersistentDataPath() + "/" + trimmed;
    if (files.Exists(local))
    {
        Load("file://" + local);
        return;
    }
    // Replaces a job still waiting; its transfer may run on, but the result is no longer looked
    // at. With folder left empty, StepCoroutine creates none.
    pending = std::make_unique<Pending>();
    pending->fetch = files.Get("file://" + files.StreamingAssetsPath() + "/" + trimmed);
    pending->localPath = local;
}

void VideoTexturePlayer::DownloadAndLoad(const std::string& url)
{
    const std::string trimmed = Trim(url);
    const std::string name = LastPathComponent(trimmed);
    pending = std::make_unique<Pending>();
    pending->fetch = files.Get(trimmed);
    pending->folder = files.PersistentDataPath() + "/" + kDownloadFolder;
    // Without a usable file name the bytes go nowhere; the request still ends.
    pending->localPath = name.empty() ? std::string() : pending->folder + "/" + name;
    pending->unloadAssets = true;
}

void VideoTexturePlayer::StepCoroutine()
{
    // The acquire load pairs with the worker's release store, so ok and bytes are complete once
    // done is seen.
    if (!pending || !pending->fetch || !pending->fetch->done.load(std::memory_order_acquire))
        return;
    // Taken out of pending first, so the job is handled once whatever its outcome.
    std::unique_ptr<Pending> job = std::move(pending);
    if (job->fetch->ok && !job->localPath.empty())
    {
        bool ready = job->folder.empty() || files.Exists(job->folder) || files.MakeFolder(job->folder);
        // Load follows a successful write only; after a failure the current video stays.
        if (ready && files.WriteAll(job->localPath, job->fetch->bytes))
            Load("file://" + job->localPath);
    }
    if (job->unloadAssets)
        files.UnloadUnusedAssets();
}

// Static and given the files directly, so downloads can be removed without a player.
void VideoTexturePlayer::DeleteDownloads(VideoFiles& files)
{
    const std::string folder = files.PersistentDataPath() + "/" + kDownloadFolder;
    if (files.Exists(folder))
        files.DeleteFolder(folder);
}

// Unloads the video before the textures on its frames go, and gives the slot back once it no
// longer needs it. The three texture members may share one texture, which the surface destroys
// once.
void VideoTexturePlayer::OnDestroy()
{
    native.Unload(slot);
    Destroy(previousTexture);
    Destroy(currentTexture);
    native.Release(slot);
    Destroy(externalTexture);
    slot = -1;
}

// The Call_ methods go straight to the native slot without the state check of GetDuration, SeekTo
// or SetVolume.
int32_t VideoTexturePlayer::Call_GetDuration()
{
    return int32_t(native.GetDuration(slot) * 1000.0f);
}

int32_t VideoTexturePlayer::Call_GetCurrentPosition()
{
    // Asks for the live time, where GetSeekPosition returns the last sample.
    return int32_t(native.GetCurrentTime(slot) * 1000.0f);
}

bool VideoTexturePlayer::Call_IsReady()
{
    return native.IsReady(slot);
}

bool VideoTexturePlayer::Call_IsPlaying()
{
    return native.IsPlaying(slot);
}

void VideoTexturePlayer::Call_SetLooping(bool value)
{
    // The loop field is unchanged, so Update's replay at kEnd still follows the old setting.
    native.SetLoop(slot, value);
}

void VideoTexturePlayer::Call_SetVolume(float value)
{
    // Not stored in volume, so the next kReady puts the stored value back.
    native.SetVolume(slot, value);
}

void VideoTexturePlayer::Call_SetSeekPosition(int32_t milliseconds)
{
    native.SeekTo(slot, float(milliseconds) / 1000.0f);
}

void VideoTexturePlayer::Call_SetTextureId(int32_t id)
{
    native.SetTextureId(slot, id);
}

} // namespace zz::game
