#pragma once

// The download object on iOS: the transfer runs through the iOS transport
// and the shell's connection backend, the body collects in memory, and an
// asset bundle decodes while it arrives (a WWWBundleStream, finished by a
// player-loop hook).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WWW.h"
#include "Runtime/WebRequest/WebRequestHeaders.h"

class iPhoneWWW;
class AssetBundleLoadFromStreamAsyncOperation;

class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(const void* bytes, size_t length, iPhoneWWW* owner)
        : UploadHandlerRaw(bytes, length), m_Owner(owner)
    {
    }
    void OnBytesSent(uint64_t sent) override;

private:
    iPhoneWWW* m_Owner;
};

class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW* owner) : m_Owner(owner) {}
    size_t AppendData(const void* bytes, size_t length) override;
    void ReserveForLength(uint64_t length) override;
    void OnCompleteContent() override;
    uint64_t GetExpectedLength() const { return m_ExpectedLength.load(); }

private:
    iPhoneWWW* m_Owner;
    std::atomic<uint64_t> m_ExpectedLength{0};
};

class iPhoneWWW : public WWW
{
public:
    // A body limit of 0 keeps the buffer's default limit; a low-speed
    // time-out of 0 the connection's default.
    iPhoneWWW(const char* url, const void* postData, size_t postLength, const HeaderMap& headers, bool forCache,
              const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit = 0, long lowSpeedSeconds = 0);

    const uint8_t* GetData() override { return m_Download->GetData(); }
    const uint8_t* GetPartialData() override { return m_Download->GetData(); }
    size_t GetSize() override { return size_t(m_Download->GetDataLength()); }
    size_t GetPartialSize() override { return size_t(m_Download->GetDataLength()); }
    double GetETA() override { return m_Download->IsDone() ? 0.0 : m_ETA.load(); }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    bool IsDone() override;
    float GetProgress() override { return m_Download->GetProgress(); }
    float GetUploadProgress() override { return m_DataStarted.load() ? 1.0f : m_UploadProgress.load(); }
    const char* GetError() override;
    const char* GetUrl() override { return m_Status.GetURL().c_str(); }
    std::string GetResponseHeaders() override { return HeaderHelper::FormatHeaders(m_Status.GetResponseHeaders()); }
    bool IsDataReady() override { return m_Download->IsDone(); }
    void BlockUntilDone() override;
    int GetType() override { return 1; }
    bool IsDownloadDone() override;

    // The data-arrived step: the first bytes are tested for an archive, and
    // a stream loader gets every new byte.
    void FeedAssetBundleStream(bool final);
    uint64_t GetExpectedLength() const { return m_Download->GetExpectedLength(); }
    const StatusHelper& GetStatus() const { return m_Status; }

protected:
    ~iPhoneWWW() override;

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;

    iPhoneWWWUploadHandler* m_Upload = nullptr;
    iPhoneWWWDownloadBuffer* m_Download = nullptr;
    StatusHelper m_Status;
    TransportiPhone m_Transport;
    HeaderMap m_Headers;
    double m_StartTime;
    std::string m_ErrorText;
    // Written by the transfer thread, read by the owner's.
    std::atomic<double> m_ETA{0.0};
    std::atomic<float> m_UploadProgress{0.0f};
    std::atomic<bool> m_DataStarted{false};
};

// The factory behind every download: copies the headers, stamps
// "X-Zazav-Version" on URLs that begin with "http", and makes the iOS
// download. The caller holds the one reference. A body limit other than 0
// replaces the buffer's default limit for this download alone.
WWW* CreateWWW(const char* url, const void* postData, size_t postLength, const HeaderMap& headers, bool forCache,
               const Hash128& cacheHash, uint32_t cacheChecksum, uint64_t bodyLimit = 0, long lowSpeedSeconds = 0);

// Makes CreateWWW and the bundle access the engine's WWW::Create and
// WWW::GetAssetBundle. Process entry.
void InstallWWWPlatformFunctionsIPhone();

// ---- streamed asset bundles ----

class WWWBundleStream;

WWWBundleStream* WWWBundleStreamCreate(const char* url, const Hash128& versionHash, uint32_t crc, bool caching);
void WWWBundleStreamFeed(WWWBundleStream* stream, const void* bytes, size_t length, bool final);
// Once a frame: finishes every stream whose last bytes arrived.
void WWWBundleStreamIntegrateAll();
void WWWBundleStreamFinish(WWWBundleStream* stream);
// Until the last bytes arrived (or the stream failed or was cancelled).
void WWWBundleStreamWait(WWWBundleStream* stream);
// The loaded bundle's instance id, 0 on error.
int32_t WWWBundleStreamGetBundle(WWWBundleStream* stream);
void WWWBundleStreamAddRef(WWWBundleStream* stream);
// Its download was cancelled: waits end and the list lets it go.
void WWWBundleStreamCancel(WWWBundleStream* stream);
void WWWBundleStreamRelease(WWWBundleStream* stream);
// The asset bundle a download streamed into (completing its load), 0 when
// it is no bundle or it failed.
int32_t WWWGetAssetBundleInstanceID(WWW* www);
// Streams still listed (waiting for their data or their integration).
int WWWBundleStreamListedCount();

// The list's start-up and clean-up, and the player-loop hook.
void InitializeWWWBundleStreams();
void CleanupWWWBundleStreams();
void InstallWWWBundleStreamHook();
void RemoveWWWBundleStreamHook();
