// The plug-in's entry points and the files on disk behind the video
// player's seams.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "game/services/NativePlugins.h"
#include "game/services/video/VideoTexturePlayer.h"
#include "platform/http/HttpConnection.h"

namespace zz::game
{
namespace
{
// Each call tests its entry point: a program without the plug-in answers
// as if no player existed.
#define ZZ_VIDEO_CALL(name, fallback, ...) return name != nullptr ? name(__VA_ARGS__) : fallback
// Expands to an unbraced if, so it has to stand as a complete statement of its own; an else
// written after it would attach to this hidden if.
#define ZZ_VIDEO_DO(name, ...)                                                                                         \
    if (name != nullptr)                                                                                               \
    name(__VA_ARGS__)

// Holds no state of its own: the slot number from Create is what ties the later calls to one
// native player. Strings are passed as c_str pointers that stay valid just for the length of the
// call.
class PluginNative final : public VideoNative
{
public:
    // Without the plug-in the slot is -1, the same value the player's OnDestroy leaves behind.
    int32_t Create() override { ZZ_VIDEO_CALL(_VideoPlayerCreate, -1); }
    void Release(int32_t slot) override { ZZ_VIDEO_DO(_VideoPlayerRelease, slot); }
    void Load(int32_t slot, const std::string& path) override { ZZ_VIDEO_DO(_VideoPlayerLoad, slot, path.c_str()); }
    void Play(int32_t slot) override { ZZ_VIDEO_DO(_VideoPlayerPlay, slot); }
    void SetLoop(int32_t slot, bool loop) override { ZZ_VIDEO_DO(_VideoPlayerSetLoop, slot, loop); }
    void SetVolume(int32_t slot, float volume) override { ZZ_VIDEO_DO(_VideoPlayerSetVolume, slot, volume); }
    void Pause(int32_t slot) override { ZZ_VIDEO_DO(_VideoPlayerPause, slot); }
    void Resume(int32_t slot) override { ZZ_VIDEO_DO(_VideoPlayerResume, slot); }
    bool CanPlayToTexture(const std::string& path) override
    {
        // The false fallback makes the player skip native Load for the name.
        ZZ_VIDEO_CALL(_VideoPlayerCanPlayToTexture, false, path.c_str());
    }
    bool IsReady(int32_t slot) override { ZZ_VIDEO_CALL(_VideoPlayerIsReady, false, slot); }
    float GetDuration(int32_t slot) override { ZZ_VIDEO_CALL(_VideoPlayerGetDuration, 0.0f, slot); }
    void GetVideoSize(int32_t slot, int32_t* width, int32_t* height) override
    {
        *width = *height = 0;
        // The zeros written first are the answer when the entry point is missing; the player reads
        // a size below 1 as not known yet and tries again on a later Update.
        ZZ_VIDEO_DO(_VideoPlayerGetVideoSize, slot, width, height);
    }
    void SetTextureId(int32_t slot, int32_t id) override { ZZ_VIDEO_DO(_VideoPlayerSetTextureId, slot, id); }
    // A handle of 0 means there is no frame, and the player then keeps the texture it already has.
    int64_t GetFrameTexture(int32_t slot) override { ZZ_VIDEO_CALL(_VideoPlayerGetFrameTexture, 0, slot); }
    void SeekTo(int32_t slot, float seconds) override { ZZ_VIDEO_DO(_VideoPlayerSeekTo, slot, seconds); }
    float GetCurrentTime(int32_t slot) override { ZZ_VIDEO_CALL(_VideoPlayerGetCurrentTime, 0.0f, slot); }
    bool IsPlaying(int32_t slot) override { ZZ_VIDEO_CALL(_VideoPlayerIsPlaying, false, slot); }
    void Unload(int32_t slot) override { ZZ_VIDEO_DO(_VideoPlayerUnload, slot); }
    bool IsFinished(int32_t slot) override { ZZ_VIDEO_CALL(_VideoPlayerIsFinished, false, slot); }
};
#undef ZZ_VIDEO_CALL
#undef ZZ_VIDEO_DO

// Collects a response body; the status decides success.
class Collector final : public HttpConnectionDelegate
{
public:
    bool WillSendRequest(const std::string&, const HttpResponse&) override { return true; }
    void DidReceiveResponse(const HttpResponse& response) override
    {
        ok = !response.isHTTP || (response.statusCode >= 200 && response.statusCode < 300);
    }
    void DidReceiveData(const uint8_t* bytes, size_t length) override { body.insert(body.end(), bytes, bytes + length); }
    void DidSendBodyData(int64_t, int64_t) override {}
    // Kept apart from ok because a transfer can break after a 200 has already arrived; Get
    // requires both.
    void DidFailWithError(int64_t, const std::string&) override { failed = true; }
    void DidFinishLoading() override {}
    HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string&, std::string&, std::string&) override
    {
        // No credentials are offered, so a challenge is cancelled.
        return kHttpChallengeCancel;
    }
    // ok starts false, so a run that ends without a response counts as a failure.
    bool ok = false, failed = false;
    std::vector<uint8_t> body;
};

class DiskFiles final : public VideoFiles
{
public:
    std::string PersistentDataPath() override { return persistent; }
    std::string StreamingAssetsPath() override { return streaming; }
    bool Exists(const std::string& path) override
    {
        struct stat info;
        // A folder passes as well as a file, which the download folder checks need. An error of
        // stat, such as a denied path, reads as absent.
        return stat(path.c_str(), &info) == 0;
    }
    bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) override
    {
        // Written beside the target and renamed, so a failed write leaves
        // no half file that would later pass for the movie.
        const std::string part = path + ".part";
        {
            // The inner block closes the stream before the rename below. A failed open also
            // reaches the error branch, since writing to an unopened stream sets its failure bits.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out)
            {
                std::error_code ignored;
                std::filesystem::remove(part, ignored);
                return false;
            }
        }
        std::error_code error;
        // An existing file at the target is replaced. Both names share one folder, so the rename
        // does not cross file systems.
        std::filesystem::rename(part, path, error);
        return !error;
    }
    bool MakeFolder(const std::string& path) override
    {
        std::error_code error;
        // The error code decides, not the return value, which is also false when the folder
        // already exists.
        std::filesystem::create_directories(path, error);
        return !error;
    }
    void DeleteFolder(const std::string& path) override
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::shared_ptr<Fetch> Get(const std::string& url) override
    {
        // The worker holds its own copy of this pointer, so the Fetch stays valid even if the
        // player drops its pending job before the transfer ends.
        auto fetch = std::make_shared<Fetch>();
        // Filled on the worker; the player reads it on the main thread once
        // `done` is seen.
        std::thread([fetch, url] {
            HttpRequest request;
            request.url = url;
            Collector collector;
            HttpConnection(request, &collector).Run();
            fetch->ok = collector.ok && !collector.failed;
            fetch->bytes = std::move(collector.body);
            // Must stay the last write: its release pairs with the acquire load in StepCoroutine
            // and makes ok and bytes visible there.
            fetch->done.store(true, std::memory_order_release);
        }).detach();
        return fetch;
    }
    void UnloadUnusedAssets() override
    {
        // Calling an empty std::function throws, and this one is empty until
        // ConfigureDiskVideoFiles has set it.
        if (unloadUnused)
            unloadUnused();
    }

    std::string persistent, streaming;
    std::function<void()> unloadUnused;
};
DiskFiles& Disk();
} // namespace

VideoNative& PluginVideoNative()
{
    static PluginNative native;
    return native;
}

namespace
{
DiskFiles& Disk()
{
    // Built on first use and shared by all players, so the paths set once serve each of them.
    static DiskFiles files;
    return files;
}

} // namespace

VideoFiles& DiskVideoFiles()
{
    return Disk();
}

// Runs again at the Start of each component, and the last values win. The fetch workers do not
// read these fields, as their URL is built before the thread starts.
void ConfigureDiskVideoFiles(std::string persistentDataPath, std::string streamingAssetsPath,
                             std::function<void()> unloadUnusedAssets)
{
    Disk().persistent = std::move(persistentDataPath);
    Disk().streaming = std::move(streamingAssetsPath);
    Disk().unloadUnused = std::move(unloadUnusedAssets);
}

} // namespace zz::game
