/*
 * Runs a download over the iOS transport, keeps its body in memory and, when the body begins an
 * asset-bundle archive, decodes it while it still arrives. The transport drives the upload and
 * download handlers, which update the owner's progress and push new bytes into a WWWBundleStream.
 * Such streams sit in a process-wide circular list that holds one reference, while the download
 * holds another. A stream leaves the list once it is integrated, by the frame hook or a blocking
 * wait, or when it fails, is cancelled or is cleaned up. One recursive lock guards links, counts
 * and error texts; the state flags are atomics.
 */
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "Runtime/iOSPlatform/WWWCached.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Utilities/ZazavVersion.h"
#include "platform/clock/Clock.h"

// ---- the stream loader record ----

class WWWBundleStream final : public WWWStreamLoader
{
public:
    bool IsFinished() const override;
    bool HasFailed() const override { return error.load(); }
    std::string GetErrorMessage() const override;
    bool IsStoredInCache() const override { return caching.load(); }
    void SetPriority(int priority) override
    {
        // The operation is null once WWWBundleStreamGetBundle has taken the bundle, so a late
        // priority change has nothing to act on.
        if (operation != nullptr)
            operation->SetPriority(priority);
    }
    uint64_t GetSizeHint() const override { return operation != nullptr ? operation->GetArchiveSizeHint() : 0; }
    void ReleaseFromWWW() override { WWWBundleStreamRelease(this); }

    // The process-wide circular list.
    WWWBundleStream* next = nullptr;
    WWWBundleStream* prev = nullptr;
    // The first reference belongs to the list, not to the creator: whoever keeps the pointer adds
    // its own. Changed only under the list's lock, so it need not be atomic.
    int32_t refCount = 1;
    // Set when the last bytes were handed over, even if the stream failed; integrated follows on a
    // later frame or in a wait.
    std::atomic<bool> finalData{false};
    std::atomic<bool> integrated{false};
    std::atomic<bool> error{false};
    std::atomic<bool> caching{false};
    std::atomic<bool> cancelled{false};
    // Guarded by the list's lock and written before error is set, so a reader that sees the flag
    // finds the text.
    std::string errorText;
    AssetBundleLoadFromStreamAsyncOperation* operation = nullptr;
    int32_t bundleID = 0;
    // Counts the bytes offered, including those that arrive after a failure and are not decoded.
    uint64_t totalFed = 0;
};

// ---- the download object ----

void iPhoneWWWUploadHandler::OnBytesSent(uint64_t sent)
{
    // An empty body counts as fully sent, which also avoids a division by zero. Otherwise 512 of
    // 2048 bytes gives 0.25.
    const uint64_t size = GetSize();
    m_Owner->m_UploadProgress.store(size == 0 ? 1.0f : float(double(sent) / double(size)));
}

size_t iPhoneWWWDownloadBuffer::AppendData(const void* bytes, size_t length)
{
    m_Owner->m_DataStarted.store(true);
    // Append first: both the time estimate and the stream feed below read the buffer's new length,
    // and the feed takes its bytes from the buffer rather than from this argument.
    const size_t appended = DownloadHandlerBuffer::AppendData(bytes, length);
    m_Owner->m_ETA.store(EstimateRemainingTime(uint32_t(GetDataLength()), uint32_t(m_ExpectedLength.load()),
                                               m_Owner->m_StartTime));
    m_Owner->FeedAssetBundleStream(false);
    return appended;
}

void iPhoneWWWDownloadBuffer::ReserveForLength(uint64_t length)
{
    // A length of 0 is replaced before it is stored, so the time estimate and the reservation both
    // work with the stream's size hint.
    if (length == 0)
        length = WWW::GetStreamSizeHint(m_Owner);
    m_ExpectedLength.store(length);
    DownloadHandlerBuffer::ReserveForLength(length);
}

void iPhoneWWWDownloadBuffer::OnCompleteContent()
{
    // The final feed comes before the base class completes the content, so the stream has its last
    // byte by then. It may carry no new bytes and still ends the stream's data.
    m_Owner->FeedAssetBundleStream(true);
    DownloadHandlerBuffer::OnCompleteContent();
}

iPhoneWWW::iPhoneWWW(const char* url, const void* postData, size_t postLength, const HeaderMap& headers,
                     bool forCache, const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit,
                     long lowSpeedSeconds)
    : WWW(forCache, cacheHash, cacheChecksum), m_Headers(headers), m_StartTime(GetTimeSinceStartup())
{
    // A std::string must not be built from a null pointer, so a null URL becomes an empty one.
    m_Status.GetURL() = url != nullptr ? url : "";
    if (postData != nullptr && postLength > 0)
        m_Upload = new iPhoneWWWUploadHandler(postData, postLength, this);
    m_Download = new iPhoneWWWDownloadBuffer(this);
    // Set before the transfer starts: its thread reads the limit.
    if (bodyLimit != 0)
        m_Download->SetLimit(bodyLimit);
    m_Transport.SetLowSpeedSeconds(lowSpeedSeconds);
    // An empty body goes as GET: only a handler makes it a POST.
    m_Transport.Begin(m_Status.GetURL().c_str(), -1, m_Upload != nullptr ? 1 : 0, nullptr, &m_Headers, m_Upload,
                      m_Download, &m_Status, false);
}

iPhoneWWW::~iPhoneWWW()
{
    // Cut a running transfer off first, then wait for its end: waiting
    // first would hold the caller for as long as the server takes.
    if (!m_Transport.IsFinished())
        m_Transport.Abort();
    // The handlers and the stream may be in use by the transfer until this returns, so none of
    // them is released earlier.
    m_Transport.Wait();
    m_Transport.ReleaseConnection();
    // Gives back the download's own reference. A stream that still awaits integration lives on
    // through the list's reference.
    if (WWWStreamLoader* loader = m_StreamLoader.exchange(nullptr))
        loader->ReleaseFromWWW();
    UploadHandler::Release(m_Upload);
    DownloadHandler::Release(m_Download);
}

void iPhoneWWW::Cancel()
{
    if (m_Transport.HasConnection())
        m_Transport.Abort();
    // Its last bytes will never come: waiting on the stream ends, and the
    // list lets it go.
    if (WWWStreamLoader* loader = GetAssetBundleStream())
        WWWBundleStreamCancel(static_cast<WWWBundleStream*>(loader));
}

bool iPhoneWWW::IsDownloadDone()
{
    // An aborted transfer counts as done without asking the buffer, whose content may never be
    // completed.
    if (m_Transport.IsAborted())
        return true;
    if (!m_Transport.IsFinished())
        return false;
    return m_Download->IsDone();
}

bool iPhoneWWW::IsDone()
{
    // With a stream, the end of the transfer is not enough: the download is done once the stream
    // is integrated, failed or cancelled.
    if (WWWStreamLoader* loader = GetAssetBundleStream())
        return loader->IsFinished();
    return IsDownloadDone();
}

const char* iPhoneWWW::GetError()
{
    // Kept in a member so that the returned pointer outlives this call; the next call overwrites
    // it. A transport error takes precedence over the base class's.
    m_ErrorText = m_Transport.GetErrorText();
    if (!m_ErrorText.empty())
        return m_ErrorText.c_str();
    return WWW::GetError();
}

void iPhoneWWW::BlockUntilDone()
{
    // The transfer goes first because the stream is created while bytes arrive; looking for it
    // earlier could miss it.
    m_Transport.Wait();
    if (WWWStreamLoader* loader = GetAssetBundleStream())
        WWWBundleStreamWait(static_cast<WWWBundleStream*>(loader));
}

namespace
{
// Whether the bytes so far begin an asset-bundle archive, read through a
// memory file over them (no copy).
bool BeginsArchive(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return false;
    MemoryFileSystem probe("wwwprobe:");
    probe.AddFileOverBytes("wwwprobe:/data", const_cast<uint8_t*>(bytes), size, kMemTempAlloc);
    FileEntry entry;
    std::strncpy(entry.path, "wwwprobe:/data", sizeof entry.path - 1);
    probe.BindEntry(entry);
    FileAccessor file;
    if (!file.Open(entry, 0))
        return false;
    const bool archive = IsArchiveFile(file);
    file.Close();
    entry.handler = nullptr;
    entry.adapter = nullptr;
    return archive;
}
} // namespace

void iPhoneWWW::FeedAssetBundleStream(bool final)
{
    // The archive test runs once, on the first call. Its verdict stands for the whole download,
    // and an empty body counts as no archive.
    if (!m_StreamExamined)
    {
        LockPartialData();
        if (BeginsArchive(GetPartialData(), GetPartialSize()))
        {
            WWWBundleStream* stream =
                WWWBundleStreamCreate(GetUrl(), GetCacheHash(), GetCacheChecksum(), IsForCache());
            stream->SetPriority(GetThreadPriority());
            // The download's reference is taken before the pointer is published, so whoever loads
            // it finds a stream that is already held and has its priority.
            WWWBundleStreamAddRef(stream);
            m_StreamLoader.store(stream, std::memory_order_release);
        }
        m_StreamExamined = true;
        UnlockPartialData();
    }
    if (WWWStreamLoader* loader = GetAssetBundleStream())
    {
        LockPartialData();
        const size_t size = GetPartialSize();
        // Passes on just the bytes not fed before: with 1000 fed and 1500 in the buffer, 500 bytes
        // from offset 1000.
        WWWBundleStreamFeed(static_cast<WWWBundleStream*>(loader), GetPartialData() + m_BytesFed,
                            size - size_t(m_BytesFed), final);
        m_BytesFed = size;
        UnlockPartialData();
    }
}

WWW* CreateWWW(const char* url, const void* postData, size_t postLength, const HeaderMap& headers, bool forCache,
               const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit, long lowSpeedSeconds)
{
    HeaderMap local = headers;
    // The prefix also matches "https". The stamp goes into a copy, leaving the caller's map as it
    // was, and replaces a value already under that key.
    if (url != nullptr && std::strncmp(url, "http", 4) == 0)
        local["X-Zazav-Version"] = kZazavVersionString;
    return new iPhoneWWW(url, postData, postLength, local, forCache, cacheHash, cacheChecksum, bodyLimit,
                         lowSpeedSeconds);
}

void InstallWWWPlatformFunctionsIPhone()
{
    WWWPlatformFunctions f;
    f.create = [](const char* url, const void* postData, int postLength, const HeaderMap& headers, bool forCache,
                  const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit, long lowSpeedSeconds)
    {
        // A negative length would turn into a huge size_t, so it is treated as no body.
        const bool body = postData != nullptr && postLength >= 0;
        return CreateWWW(url, body ? postData : nullptr, body ? size_t(postLength) : 0, headers, forCache, cacheHash,
                         cacheChecksum, bodyLimit, lowSpeedSeconds);
    };
    f.getAssetBundleInstanceID = &GetDownloadedBundleInstanceID;
    f.createCached = &CreateWWWCached;
    InstallWWWPlatformFunctions(f);
}

// ---- streamed asset bundles ----

namespace
{
struct StreamList
{
    std::recursive_mutex lock;
    WWWBundleStream sentinel;
    bool initialised = false;
};

StreamList& List()
{
    // Allocated and never deleted, so the lock and the sentinel stay valid while static objects
    // are destroyed at exit.
    static StreamList* list = new StreamList();
    if (!list->initialised)
    {
        // An empty list is the sentinel linked to itself, so linking and unlinking need no special
        // case for the ends.
        list->sentinel.next = list->sentinel.prev = &list->sentinel;
        list->initialised = true;
    }
    return *list;
}

bool Listed(const WWWBundleStream* s)
{
    // Members of a circular list have a non-null next, and Unlink clears it; this tells whether
    // the list still owns its reference.
    return s->next != nullptr;
}

void Unlink(WWWBundleStream* s)
{
    if (!Listed(s))
        return;
    s->prev->next = s->next;
    s->next->prev = s->prev;
    s->next = s->prev = nullptr;
}
} // namespace

bool WWWBundleStream::IsFinished() const
{
    // Failure and cancellation end a stream at once; success needs both the last bytes and the
    // integration.
    return error.load() || cancelled.load() || (finalData.load() && integrated.load());
}

std::string WWWBundleStream::GetErrorMessage() const
{
    std::lock_guard<std::recursive_mutex> guard(List().lock);
    return errorText;
}

WWWBundleStream* WWWBundleStreamCreate(const char* url, const Hash128& versionHash, uint32_t crc, bool caching)
{
    WWWBundleStream* s = new WWWBundleStream();
    s->operation = NewWithLabel<AssetBundleLoadFromStreamAsyncOperation>(kMemAsyncOperation);
    s->operation->SetName(url != nullptr ? url : "");
    // Without a cache name the stream is never reported as stored in the cache:
    // WWWBundleStreamFeed derives that flag from the name.
    if (caching)
        s->operation->SetCacheName(Cache::GetBundleFolderName(url != nullptr ? url : "", versionHash));
    s->operation->SetCRC(crc);
    StreamList& list = List();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    // Linked in before the sentinel, that is at the tail, so integration visits streams in the
    // order of their creation.
    s->prev = list.sentinel.prev;
    s->next = &list.sentinel;
    list.sentinel.prev->next = s;
    list.sentinel.prev = s;
    return s;
}

void WWWBundleStreamFeed(WWWBundleStream* s, const void* bytes, size_t length, bool final)
{
    s->totalFed += length;
    if (!s->error.load() && length > 0 && !s->operation->FeedData(bytes, length))
    {
        std::lock_guard<std::recursive_mutex> guard(List().lock);
        s->errorText = s->operation->GetErrorText();
        s->error.store(true);
    }
    if (!s->error.load() && final)
    {
        // The caching flag is set before finalData, so a reader that sees the stream finished also
        // sees where it was stored.
        if (s->operation->FinishData())
            s->caching.store(!s->operation->GetCacheName().empty());
        else
        {
            std::lock_guard<std::recursive_mutex> guard(List().lock);
            s->errorText = s->operation->GetErrorText();
            s->error.store(true);
        }
    }
    if (final)
        s->finalData.store(true);
    if (s->error.load())
    {
        // A failed stream leaves the list now: nothing will integrate it,
        // and its listing would keep it (and its download) for ever.
        StreamList& list = List();
        std::lock_guard<std::recursive_mutex> guard(list.lock);
        // The test keeps the list's reference from being dropped twice, as a cancel may have taken
        // the stream out already. The caller needs a reference of its own, since this may be the
        // last but one.
        if (Listed(s))
        {
            Unlink(s);
            WWWBundleStreamRelease(s);
        }
    }
}

void WWWBundleStreamFinish(WWWBundleStream* s)
{
    StreamList& list = List();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    // A stream still receiving stays listed and is tried again next frame.
    if (s->error.load() || s->operation == nullptr || !s->finalData.load())
        return;
    s->integrated.store(true);
    if (Listed(s))
    {
        Unlink(s);
        WWWBundleStreamRelease(s);
    }
}

void WWWBundleStreamIntegrateAll()
{
    StreamList& list = List();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    for (WWWBundleStream* s = list.sentinel.next; s != &list.sentinel;)
    {
        // Read ahead, because finishing may unlink and delete the stream.
        WWWBundleStream* next = s->next;
        WWWBundleStreamFinish(s);
        s = next;
    }
}

void WWWBundleStreamWait(WWWBundleStream* s)
{
    // Polls: the data arrive on the transfer's thread. A failed or
    // cancelled stream has nothing more to wait for.
    while (!s->finalData.load() && !s->error.load() && !s->cancelled.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Integrates here, so a blocked caller does not depend on the frame hook. This can drop the
    // list's reference, so the caller must hold one.
    WWWBundleStreamFinish(s);
}

int32_t WWWBundleStreamGetBundle(WWWBundleStream* s)
{
    // A second call returns the stored id without loading again; an error gives 0 even when an id
    // is known.
    if (s->bundleID != 0 || s->error.load())
        return s->error.load() ? 0 : s->bundleID;
    if (s->operation != nullptr)
    {
        // Completes the load within this call, then gives the operation up; the null pointer also
        // keeps WWWBundleStreamRelease from releasing it again.
        s->operation->CompleteNow();
        s->bundleID = s->operation->GetBundleID();
        s->operation->Release();
        s->operation = nullptr;
    }
    return s->bundleID;
}

int32_t WWWGetAssetBundleInstanceID(WWW* www)
{
    // A cached download's bundle comes from the cache or its own download.
    if (www != nullptr && www->GetType() == 2)
        return static_cast<WWWCached*>(www)->GetBundle();
    // A null download, or one whose body was no archive, has no stream and gives 0.
    WWWStreamLoader* loader = www != nullptr ? www->GetAssetBundleStream() : nullptr;
    return loader != nullptr ? WWWBundleStreamGetBundle(static_cast<WWWBundleStream*>(loader)) : 0;
}

void WWWBundleStreamAddRef(WWWBundleStream* s)
{
    std::lock_guard<std::recursive_mutex> guard(List().lock);
    ++s->refCount;
}

void WWWBundleStreamRelease(WWWBundleStream* s)
{
    std::lock_guard<std::recursive_mutex> guard(List().lock);
    if (--s->refCount > 0)
        return;
    // Does nothing for a stream that has already left the list.
    Unlink(s);
    // An operation never completed still holds the reference meant for the
    // pipeline that would have integrated it.
    if (s->operation != nullptr)
    {
        s->operation->Release();
        s->operation->Release();
    }
    delete s;
}

void WWWBundleStreamCancel(WWWBundleStream* s)
{
    StreamList& list = List();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    // Set before the list lets go, which ends a polling wait. The operation stays until the last
    // reference is gone, so the download can still hold the stream.
    s->cancelled.store(true);
    if (Listed(s))
    {
        Unlink(s);
        WWWBundleStreamRelease(s);
    }
}

int WWWBundleStreamListedCount()
{
    StreamList& list = List();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    int n = 0;
    for (WWWBundleStream* s = list.sentinel.next; s != &list.sentinel; s = s->next)
        ++n;
    return n;
}

void InitializeWWWBundleStreams()
{
    List();
}

void CleanupWWWBundleStreams()
{
    StreamList& list = List();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    // Takes the head until the sentinel points to itself. Streams still held by a download
    // survive, unlisted.
    while (list.sentinel.next != &list.sentinel)
    {
        WWWBundleStream* s = list.sentinel.next;
        Unlink(s);
        WWWBundleStreamRelease(s);
    }
}

void InstallWWWBundleStreamHook()
{
    GetPlayerFrameServices().releaseFinishedNativeRequests = &WWWBundleStreamIntegrateAll;
}

void RemoveWWWBundleStreamHook()
{
    // Clears the hook only while it is still this one, so another function installed since then
    // stays in place.
    if (GetPlayerFrameServices().releaseFinishedNativeRequests == &WWWBundleStreamIntegrateAll)
        GetPlayerFrameServices().releaseFinishedNativeRequests = nullptr;
}
