/*
 * Forwards the creation of downloads and asset bundle lookups to an installed platform table, and
 * holds the shared behaviour of a WWW object. Where a stream loader is attached, it answers for
 * completion, cache state and size, and its failure becomes the object's error; otherwise the
 * object's own download state is used. Objects are reference counted, and the last release also
 * lets go of the loader.
 */
#include "Runtime/WebRequest/WWW.h"

#include "Runtime/Logging/LogAssert.h"
#include "platform/clock/Clock.h"

namespace
{
WWWPlatformFunctions& PlatformFunctions()
{
    // Being local to the function, the table is built on first use, so installing it during static
    // initialisation of another source file finds it ready.
    static WWWPlatformFunctions functions;
    return functions;
}
} // namespace

void InstallWWWPlatformFunctions(const WWWPlatformFunctions& functions)
{
    PlatformFunctions() = functions;
}

const WWWPlatformFunctions& GetWWWPlatformFunctions()
{
    return PlatformFunctions();
}

WWW* WWW::Create(const char* url, const void* postData, int postLength, const HeaderMap& headers, bool forCache,
                 const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit, long lowSpeedSeconds)
{
    const WWWPlatformFunctions& f = PlatformFunctions();
    if (f.create == nullptr)
        return nullptr;
    return f.create(url, postData, postLength, headers, forCache, cacheHash, cacheChecksum, bodyLimit, lowSpeedSeconds);
}

WWW* WWW::CreateCached(const char* url, const Hash128& hash, uint32_t crc)
{
    const WWWPlatformFunctions& f = PlatformFunctions();
    return f.createCached != nullptr ? f.createCached(url, hash, crc) : nullptr;
}

bool WWW::HasDownloadedOrMayBlock(WWW* www)
{
    if (www == nullptr)
        return false;
    // An error is checked before completion, so a failed download logs its text and gives false
    // even if it is done.
    if (const char* error = www->GetError())
    {
        LogErrorF("You are trying to load data from a www stream which had the following error when downloading.\n%s",
                  error);
        return false;
    }
    return www->IsDone();
}

int32_t WWW::GetAssetBundle(WWW* www)
{
    const WWWPlatformFunctions& f = PlatformFunctions();
    // The cheap checks come first: without a lookup function, 0 is returned and no download error
    // is logged.
    if (www == nullptr || f.getAssetBundleInstanceID == nullptr || !HasDownloadedOrMayBlock(www))
        return 0;
    return f.getAssetBundleInstanceID(www);
}

WWW::WWW(bool forCache, const Hash128& cacheHash, uint32_t cacheChecksum)
    : m_ForCache(forCache), m_CacheHash(cacheHash), m_CacheChecksum(cacheChecksum)
{
}

WWW::~WWW()
{
    // The exchange takes the pointer out in one step, so the loader is released once from here.
    if (WWWStreamLoader* loader = m_StreamLoader.exchange(nullptr))
        loader->ReleaseFromWWW();
}

void WWW::Release(WWW* www)
{
    if (www != nullptr && www->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete www;
}

void WWW::Release(WWW* www, bool cancel)
{
    if (www == nullptr)
        return;
    // Aborted here rather than on a job: the release waits for the
    // transfer's end either way.
    if (cancel)
        www->Cancel();
    // Cancel comes before this because the caller's reference still keeps the object alive there;
    // after the release it may be gone.
    Release(www);
}

uint64_t WWW::GetStreamSizeHint(WWW* www)
{
    WWWStreamLoader* loader = www != nullptr ? www->GetAssetBundleStream() : nullptr;
    return loader != nullptr ? loader->GetSizeHint() : 0;
}

bool WWW::IsDone()
{
    if (WWWStreamLoader* loader = GetAssetBundleStream())
        return loader->IsFinished();
    return IsDownloadDone();
}

const char* WWW::GetError()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // An error already set wins over the loader's. The loader's failure is stored with the URL on
    // first request, and later calls return that same text. The mutex is recursive, so the same
    // thread may lock it again in the calls made here.
    if (m_Error.empty())
    {
        WWWStreamLoader* loader = GetAssetBundleStream();
        if (loader != nullptr && loader->HasFailed())
            m_Error = loader->GetErrorMessage() + " URL: " + GetUrl();
    }
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

void WWW::SetError(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Error = text;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaderText;
}

bool WWW::IsCached()
{
    if (WWWStreamLoader* loader = GetAssetBundleStream())
        return loader->IsStoredInCache();
    return m_ForCache;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority.store(priority);
    if (WWWStreamLoader* loader = GetAssetBundleStream())
        loader->SetPriority(priority);
}

double EstimateRemainingTime(uint32_t received, uint32_t expected, double startTime)
{
    const uint32_t left = expected > received ? expected - received : 0;
    double elapsed = GetTimeSinceStartup() - startTime;
    // The floor keeps the rate finite when hardly any time has passed since the start.
    if (elapsed < 0.1)
        elapsed = 0.1;
    // Without any bytes there is no rate to divide by, so 0 here means no estimate yet.
    if (received == 0)
        return 0.0;
    // Remaining bytes over the average rate: 100 of 300 received in 2 seconds is 50 per second, so
    // the other 200 need 4 seconds.
    return double(left) / (double(received) / elapsed);
}
