/*
 * Carries one bundle from request to usable object. BeginDownload starts the first try, and
 * StepDownload is then called until it answers false, which leaves the entry Finished with or
 * without an error. GetBundle turns a finished download into the bundle and moves the entry to
 * Ready, while LoadFromFileNow reaches Ready or a load error in one call. Unload drops what is
 * held and puts the entry back to Idle.
 */
#include "game/services/assets/BundleEntry.h"

#include <exception>

#include "game/services/assets/PlatformPaths.h"

namespace zz::game
{

float BundleEntry::Progress() const
{
    // Finished counts as complete even after an error, so a full bar does not mean success;
    // HasError tells the two apart.
    if (state == Finished || state == Ready)
        return 1.0f;
    // Between tries the download is gone, so progress falls back to 0 during a retry pause.
    if (!download || download->HasError())
        return 0.0f;
    return download->Progress();
}

BundleRef BundleEntry::GetBundle()
{
    if (state == Ready)
        return bundle;
    bundle = nullptr;
    if (state != Finished)
        return nullptr;
    if (error == None)
    {
        try
        {
            bundle = download ? download->AssetBundle() : nullptr;
            if (IsAlive(bundle))
            {
                state = Ready;
            }
            else
            {
                bundle = nullptr;
                error = LoadError;
            }
        }
        catch (const std::exception& e)
        {
            bundle = nullptr;
            error = LoadError;
            Assets().LogError(e.what());
        }
    }
    // Freed whether or not a bundle came out. After a failure the recorded error makes later calls
    // skip the extraction and return null.
    if (download)
    {
        download->Dispose();
        download.reset();
    }
    return bundle;
}

std::string BundleEntry::GetUrl() const
{
    return PlatformPaths::GetDownloadedUrl(Assets().Platform(), Name_);
}

void BundleEntry::AddCallback(BundleLoaded callback, BundleArgs args)
{
    // An empty function is dropped here because calling one would throw.
    if (callback)
        callbacks.push_back({std::move(callback), std::move(args)});
}

void BundleEntry::BeginDownload()
{
    url_ = PlatformPaths::GetBundleUrl(Name_);
    state = Loading;
    // The first try is counted in attempts: 3 leaves 2 retries, and the default 1 leaves none.
    retriesLeft_ = attempts - 1;
    StartTry();
}

void BundleEntry::StartTry()
{
    download = Assets().StartDownload(url_);
    phase_ = Phase::Downloading;
}

bool BundleEntry::StepDownload()
{
    AssetEnvironment& env = Assets();
    // Looping lets a phase change take effect in the same call: when a pause has run out, the next
    // try starts and is polled at once.
    for (;;)
    {
        switch (phase_)
        {
        case Phase::None:
        case Phase::Done:
            return false;
        case Phase::RetryPause:
            if (env.Now() < resumeAt_)
                return true;
            StartTry();
            continue;
        case Phase::SlowPause:
            if (env.Now() < resumeAt_)
                return true;
            state = Finished;
            phase_ = Phase::Done;
            return false;
        case Phase::Downloading:
            if (download && !download->IsDone())
                return true;
            if (!download || download->HasError())
            {
                if (retriesLeft_ > 0)
                {
                    if (download)
                        download->Dispose();
                    download.reset();
                    --retriesLeft_;
                    resumeAt_ = env.Now() + kRetryPause;
                    phase_ = Phase::RetryPause;
                    continue;
                }
                // The failed download stays held after the last try, until GetBundle, Unload or
                // ReleaseDownload disposes of it.
                env.LogWarning(download ? download->Error() : "no download for " + url_);
                error = DownloadError;
            }
            if (error == None && simulateSlowDownload)
            {
                const double bytes = double(download->Size());
                // At the default 500 KB/s a download of 1,024,000 bytes waits 1,024,000 / (500 *
                // 1024) = 2 seconds.
                resumeAt_ = env.Now() + bytes / (double(simulatedKilobytesPerSecond) * 1024.0);
                phase_ = Phase::SlowPause;
                continue;
            }
            state = Finished;
            phase_ = Phase::Done;
            return false;
        }
    }
}

void BundleEntry::LoadFromFileNow()
{
    bundle = Assets().LoadBundleFromFile(PlatformPaths::GetDownloadedUrl(Assets().Platform(), Name_));
    if (IsAlive(bundle))
    {
        state = Ready;
    }
    else
    {
        bundle = nullptr;
        state = Finished;
        error = LoadError;
    }
}

bool BundleEntry::Unload(bool unloadAllLoadedObjects)
{
    if (state == Finished)
    {
        if (download)
        {
            download->Dispose();
            download.reset();
        }
    }
    else if (IsAlive(bundle))
    {
        bundle->Unload(unloadAllLoadedObjects);
        Assets().Destroy(bundle);
        bundle = nullptr;
    }
    // An unloaded entry's routine is over.
    phase_ = Phase::None;
    state = Idle;
    return true;
}

void BundleEntry::ReleaseDownload()
{
    // Does nothing while loading. If a Finished entry is released before GetBundle, there is
    // nothing left to extract, and GetBundle then records a load error.
    if ((state == Finished || state == Ready) && download)
    {
        download->Dispose();
        download.reset();
    }
}

} // namespace zz::game
