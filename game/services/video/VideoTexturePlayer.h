#pragma once

// A movie played onto scene objects: one slot of the native video player,
// polled every frame, with the component's own playback state; the native
// frame becomes an engine texture handed to the targets (renderers, raw
// images, texture widgets). Resize targets keep the movie's aspect ratio;
// suspension stops and resumes playback; a movie can be copied out of the
// streaming assets or downloaded before it plays from local storage. The
// plug-in, the engine's textures and targets and the files are reached
// through the seams below.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zz::game
{

// The native player's entry points, slot first.
class VideoNative
{
public:
    virtual ~VideoNative() = default;
    virtual int32_t Create() = 0;
    virtual void Release(int32_t slot) = 0;
    virtual void Load(int32_t slot, const std::string& path) = 0;
    virtual void Play(int32_t slot) = 0;
    virtual void SetLoop(int32_t slot, bool loop) = 0;
    virtual void SetVolume(int32_t slot, float volume) = 0;
    virtual void Pause(int32_t slot) = 0;
    virtual void Resume(int32_t slot) = 0;
    virtual bool CanPlayToTexture(const std::string& path) = 0;
    virtual bool IsReady(int32_t slot) = 0;
    virtual float GetDuration(int32_t slot) = 0;
    virtual void GetVideoSize(int32_t slot, int32_t* width, int32_t* height) = 0;
    virtual void SetTextureId(int32_t slot, int32_t id) = 0;
    virtual int64_t GetFrameTexture(int32_t slot) = 0;
    virtual void SeekTo(int32_t slot, float seconds) = 0;
    virtual float GetCurrentTime(int32_t slot) = 0;
    virtual bool IsPlaying(int32_t slot) = 0;
    virtual void Unload(int32_t slot) = 0;
    virtual bool IsFinished(int32_t slot) = 0;
};

// The plug-in's own entry points; without the plug-in linked every call
// answers as if no player existed (create -1, false, 0).
VideoNative& PluginVideoNative();

// Engine textures and the objects that show them, by index into the
// component's target and resize-target lists.
class VideoSurface
{
public:
    struct Scale
    {
        float x = 1, y = 1, z = 1;
    };
    using Texture = std::shared_ptr<void>;
    virtual ~VideoSurface() = default;
    // An RGBA 32-bit texture without mipmaps, not linear, bilinear and
    // clamped, on the native handle.
    virtual Texture CreateExternalTexture(int32_t width, int32_t height, int64_t handle) = 0;
    virtual void UpdateExternalTexture(const Texture& texture, int64_t handle) = 0;
    virtual void DestroyTexture(const Texture& texture) = 0;
    virtual size_t TargetCount() = 0;
    // False when the target is gone.
    virtual bool TargetActive(size_t target) = 0;
    virtual void SetTargetTexture(size_t target, const Texture& texture) = 0;
    // Flips v of the target's mesh, or sets the raw image's or texture
    // widget's UV rectangle to (0, 1, 1, -1).
    virtual void FlipTarget(size_t target) = 0;
    virtual size_t ResizeTargetCount() = 0;
    virtual bool ResizeTargetExists(size_t target) = 0;
    virtual Scale GetLocalScale(size_t target) = 0;
    virtual void SetLocalScale(size_t target, Scale scale) = 0;
    virtual void ScreenSize(int32_t* width, int32_t* height) = 0;
};

// Local storage and downloads for the two coroutines.
class VideoFiles
{
public:
    // Filled by the request; `ok` and `bytes` are set before `done`.
    struct Fetch
    {
        std::atomic<bool> done{false};
        bool ok = false;
        std::vector<uint8_t> bytes;
    };
    virtual ~VideoFiles() = default;
    virtual std::string PersistentDataPath() = 0;
    virtual std::string StreamingAssetsPath() = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) = 0;
    virtual bool MakeFolder(const std::string& path) = 0;
    virtual void DeleteFolder(const std::string& path) = 0;
    // Starts a request; the shared record fills in when it is over.
    virtual std::shared_ptr<Fetch> Get(const std::string& url) = 0;
    virtual void UnloadUnusedAssets() = 0;
};

// Files on disk, requests through the platform's HTTP layer on a thread.
VideoFiles& DiskVideoFiles();
// The engine's data folders and its unused-asset sweep, for DiskVideoFiles.
void ConfigureDiskVideoFiles(std::string persistentDataPath, std::string streamingAssetsPath,
                             std::function<void()> unloadUnusedAssets);

class VideoTexturePlayer
{
public:
    enum State : int32_t
    {
        kNotReady = 0,
        kReady = 1,
        kEnd = 2,
        kPlaying = 3,
        kPaused = 4,
        kStopped = 5,
        kError = 6,
    };
    // The download folder below the persistent data path.
    static constexpr const char* kDownloadFolder = "VideoDownloads";

    VideoTexturePlayer(VideoNative& native, VideoSurface& surface, VideoFiles& files);
    ~VideoTexturePlayer();
    VideoTexturePlayer(const VideoTexturePlayer&) = delete;
    VideoTexturePlayer& operator=(const VideoTexturePlayer&) = delete;

    // Configuration (scene fields).
    std::string fileName;
    float volume = 1.0f;
    bool fullScreen = false;
    int32_t scaleMode = 0;
    bool loop = false;
    bool autoPlay = true;
    std::vector<std::function<void()>> readyListeners, endListeners, firstFrameListeners;
    std::vector<std::function<void(int32_t, int32_t)>> errorListeners;

    // Engine hooks.
    void Start();
    void Update();
    void OnApplicationPause(bool paused);
    void OnDestroy();

    void Load(const std::string& name);
    void Play();
    void Stop();
    void Pause();
    void UnLoad();
    void SeekTo(int32_t milliseconds);
    void SetVolume(float value);
    int32_t GetCurrentState() const { return state; }
    int32_t GetSeekPosition() const;
    int32_t GetDuration();
    int32_t GetVideoWidth();
    int32_t GetVideoHeight();
    int32_t GetCurrentSeekPercent() const;
    void Resize();
    void PauseIfPlaying();
    void ResumeIfPaused();
    void LoadFromStreamingAssets(const std::string& name);
    void DownloadAndLoad(const std::string& url);
    static void DeleteDownloads(VideoFiles& files);
    // The error texts of the error state's codes.
    static std::string ErrorDescription(int32_t code, int32_t extra);

    // Thin calls through to the slot.
    int32_t Call_GetDuration();
    int32_t Call_GetCurrentPosition();
    bool Call_IsReady();
    bool Call_IsPlaying();
    void Call_SetLooping(bool value);
    void Call_SetVolume(float value);
    void Call_SetSeekPosition(int32_t milliseconds);
    void Call_SetTextureId(int32_t id);
    int32_t Call_GetError() const { return 0; }
    int32_t Call_GetErrorExtra() const { return 0; }
    int32_t Call_GetCurrentSeekPercent() const { return -1; }

    // State the component keeps (tests).
    int32_t Slot() const { return slot; }
    int32_t PositionMs() const { return positionMs; }
    bool TextureReady() const { return textureReady; }
    const VideoSurface::Texture& CurrentTexture() const { return currentTexture; }
    const VideoSurface::Texture& ExternalTexture() const { return externalTexture; }
    bool CoroutineRunning() const { return pending != nullptr; }

private:
    void PlayFrom(int32_t milliseconds);
    void UpdateTexture();
    VideoSurface::Texture GetVideoTexture();
    void OnError(int32_t code, int32_t extra);
    void StepCoroutine();
    void Destroy(VideoSurface::Texture& texture);
    bool InPlayableState() const { return state >= kReady && state <= kStopped; }

    VideoNative& native;
    VideoSurface& surface;
    VideoFiles& files;

    VideoSurface::Texture currentTexture, previousTexture, externalTexture;
    int32_t state = kNotReady;
    int32_t positionMs = 0;
    int32_t resumePositionMs = 0;
    bool firstFrameSent = false;
    bool loaded = false;
    bool stopped = false;
    bool slotCreated = false;
    bool textureReady = false;
    bool pausedBeforeSuspend = false;
    int32_t slot = -1;

    // The running coroutine: the request and where its bytes go.
    struct Pending
    {
        std::shared_ptr<VideoFiles::Fetch> fetch;
        std::string localPath;
        std::string folder; // made first when not empty
        bool unloadAssets = false;
    };
    std::unique_ptr<Pending> pending;
};

} // namespace zz::game
