#pragma once
// One asset bundle some feature asked the asset manager for: its full
// name, load state, waiting callbacks, the download while one is held and
// finally the bundle. Features see it as a BundleHandle.
//
// Two loaders: the download routine (stepped once a frame by the manager,
// with retries after 3-s pauses and an optional slow-network simulation)
// and the synchronous file load of the Windows player. A downloaded bundle
// is made lazily by the first GetBundle, which frees the download.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/services/assets/AssetEnvironment.h"

namespace zz::game
{

class BundleHandle
{
public:
    virtual ~BundleHandle() = default;
    virtual const std::string& Name() const = 0;
    virtual float Progress() const = 0;
    virtual bool HasError() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsDone() const = 0;
    virtual BundleRef GetBundle() = 0;
};
using BundleHandlePtr = std::shared_ptr<BundleHandle>;

using BundleArgs = std::vector<std::any>;
// (handle, the requester's args). Combine several into one function to
// multicast; they run in the order combined.
using BundleLoaded = std::function<void(const BundleHandlePtr& handle, const BundleArgs& args)>;

struct PendingCallback
{
    BundleLoaded callback;
    BundleArgs args;
};

class BundleEntry : public BundleHandle, public std::enable_shared_from_this<BundleEntry>
{
public:
    enum State : int32_t
    {
        Idle = 0,
        Loading = 1,
        Finished = 2,
        Ready = 3
    };
    enum Error : int32_t
    {
        None = 0,
        DownloadError = 1,
        LoadError = 2
    };
    static constexpr double kRetryPause = 3.0;

    static inline bool simulateSlowDownload = false;
    static inline float simulatedKilobytesPerSecond = 500.0f;

    explicit BundleEntry(std::string name) : Name_(std::move(name)) {}

    int32_t state = Idle;
    int32_t error = None;
    std::vector<PendingCallback> callbacks;
    std::unique_ptr<BundleDownload> download;
    BundleRef bundle;
    int32_t attempts = 1;

    const std::string& Name() const override { return Name_; }
    float Progress() const override;
    bool HasError() const override { return error == DownloadError || error == LoadError; }
    bool IsReady() const override { return state == Ready; }
    bool IsDone() const override { return state == Finished || state == Ready; }
    BundleRef GetBundle() override;
    BundleRef LoadedBundle() const { return state == Ready ? bundle : nullptr; }
    std::string GetUrl() const;
    void AddCallback(BundleLoaded callback, BundleArgs args);

    // The download routine: Begin, then Step once a frame while it answers true.
    void BeginDownload();
    bool StepDownload();
    bool DownloadRunning() const { return phase_ != Phase::None && phase_ != Phase::Done; }

    void LoadFromFileNow();
    bool Unload(bool unloadAllLoadedObjects);
    void ReleaseDownload();

private:
    enum class Phase
    {
        None,
        Downloading,
        RetryPause,
        SlowPause,
        Done
    };
    void StartTry();

    std::string Name_;
    std::string url_;
    Phase phase_ = Phase::None;
    int32_t retriesLeft_ = 0;
    double resumeAt_ = 0;
};

} // namespace zz::game
