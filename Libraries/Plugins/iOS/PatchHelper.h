#pragma once

// The native content-patch downloader: one object per download, fetched
// over HTTP on its own background thread, streamed to its file with a
// running CRC-32, checked against the free space, unpacked in place when it
// is a zip archive, reported to the script object "PlatformPatcher".

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/http/HttpConnection.h"

class PatchHelper final : public HttpConnectionDelegate, public std::enable_shared_from_this<PatchHelper>
{
public:
    static constexpr const char* kReceiver = "PlatformPatcher";
    static constexpr long kTimeoutSeconds = 20;

    // The registry of running helpers, keyed by sequence number.
    static bool addHelper_sequence(const std::shared_ptr<PatchHelper>& helper, int sequence);
    static bool removeHelper(int sequence);
    static std::shared_ptr<PatchHelper> getHelper(int sequence);
    // A new registered helper; none when the number is taken.
    static std::shared_ptr<PatchHelper> initWithPath_fromUrl_withCrc_withSequence(const std::string& path,
                                                                                const std::string& url, int crc,
                                                                                int sequence);

    // Free bytes of the file system holding a path; false with a reason
    // when it cannot be read. Tests replace it; null restores statvfs.
    using FreeSpaceQuery = std::function<bool(const std::string& path, uint64_t& freeBytes, std::string& error)>;
    static void SetFreeSpaceQuery(FreeSpaceQuery query);
    // A transfer that moves nothing for this long fails (default 20 s).
    static void SetTimeoutSeconds(double seconds);
    // Waits until every download started so far has ended. A download's
    // thread is released as soon as it ends, whether or not anyone waits.
    static void WaitForDownloads();

    // The whole download on the calling thread.
    void start();
    bool cancelDownload();
    bool checkFreeSpace(uint64_t size);
    void sendProgress(double progress);
    void sendError_withMessage(const std::string& code, const std::string& message);
    void sendFinished();
    void sendCanceled();

    int32_t expectedCrc = 0;
    int32_t sequenceNumber = 0;
    std::string url;
    std::string toPath;
    FILE* currentFileHandle = nullptr;
    uint64_t currentCrc = 0;
    int64_t expectedLength = 0;
    std::shared_ptr<HttpConnection> connectionDownload;
    std::atomic<int64_t> state{0};

    ~PatchHelper();

private:
    bool WillSendRequest(const std::string& targetURL, const HttpResponse& redirectResponse) override;
    void DidReceiveResponse(const HttpResponse& response) override;
    void DidReceiveData(const uint8_t* bytes, size_t length) override;
    void DidSendBodyData(int64_t, int64_t) override {}
    void DidFailWithError(int64_t code, const std::string& description) override;
    void DidFinishLoading() override;
    HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string&, std::string&, std::string&) override
    {
        return kHttpChallengeCancel;
    }
    void CloseFile();
    void Unpack();

    void Touch();

    std::mutex m_StateLock; // state between the download thread and a cancel
    // Progress replies and the cancel flag: none is sent once a cancel is under way,
    // so "CallbackCanceled" is the last reply of a cancelled transfer.
    std::mutex m_ReplyLock;
    std::mutex m_WatchLock;
    std::condition_variable m_WatchWake;
    std::chrono::steady_clock::time_point m_LastActivity;
    bool m_TransferOver = false;
    std::atomic<bool> m_TimedOut{false};
    std::atomic<bool> m_Cancelled{false};
    uint64_t m_Received = 0;
    bool m_Refused = false;
};
