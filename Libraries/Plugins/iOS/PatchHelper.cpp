/*
 * Downloads a patch file in the background, checks it and unpacks zip archives, reporting to
 * scripts by text messages. Starting a download registers a helper under its sequence number and
 * hands it to a detached thread, where start() opens the target file and runs the connection. The
 * connection's call-backs write the data, update the CRC and finish with a plain file or Unpack().
 * A second thread watches for idle time, and a cancel may come from a third, so state, the reply
 * flag and the activity time have separate locks or are atomic. The helper leaves the registry
 * when start() returns.
 */
#include "Libraries/Plugins/iOS/PatchHelper.h"

#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Libraries/Plugins/iOS/TQUtils.h"
#include "platform/zip/ZipArchive.h"

namespace
{
// Guards the map behind Registry(), which does no locking itself; callers take this lock before
// they touch the map.
std::mutex g_RegistryLock;
std::map<int, std::shared_ptr<PatchHelper>>& Registry()
{
    static std::map<int, std::shared_ptr<PatchHelper>> registry;
    return registry;
}

// Download threads run detached: a finished one releases its thread at
// once. The count lets WaitForDownloads wait for them; it is never
// destroyed, so a download still running at exit touches no freed lock.
struct RunningDownloads
{
    std::mutex lock;
    std::condition_variable idle;
    int count = 0;
};
RunningDownloads& Running()
{
    static RunningDownloads* running = new RunningDownloads;
    return *running;
}

// Atomic because a setter and the watchdog threads may meet. Each watchdog reads it once as it
// begins, so a change does not reach one already past that point.
std::atomic<double> g_TimeoutSeconds{PatchHelper::kTimeoutSeconds};

std::mutex g_QueryLock;
PatchHelper::FreeSpaceQuery g_FreeSpaceQuery;

bool StatvfsFreeSpace(const std::string& path, uint64_t& freeBytes, std::string& error)
{
    struct statvfs info{};
    if (statvfs(path.c_str(), &info) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    // The cast comes first so that the product is 64 bits wide: 2,000,000 blocks of 4096 bytes are
    // 8,192,000,000 bytes, more than 32 bits hold. f_bavail counts the blocks open to ordinary
    // processes, not those reserved for the superuser.
    freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

// Gives a usable folder for any path: "/a/b.zip" gives "/a", "/b.zip" gives "/" rather than an
// empty text, and "b.zip" gives the current folder ".".
std::string FolderOf(const std::string& path)
{
    size_t at = path.find_last_of('/');
    if (at == std::string::npos)
        return ".";
    return at == 0 ? "/" : path.substr(0, at);
}

// Takes the path by value because it lower-cases it in place. The match may lie anywhere in the
// path, so "/p/A.ZIP" counts. The unsigned char parameter keeps tolower defined for UTF-8 bytes
// above 127.
bool ContainsZip(std::string path)
{
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path.find(".zip") != std::string::npos;
}

void DeleteFile(const std::string& path)
{
    // With an error_code, remove does not throw for a file-system error, and a file that is
    // already gone is no failure.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
} // namespace

bool PatchHelper::addHelper_sequence(const std::shared_ptr<PatchHelper>& helper, int sequence)
{
    TQUtils::logInfo("addHelper %d", sequence);
    std::lock_guard<std::mutex> lock(g_RegistryLock);
    // emplace does not replace: when the number is taken, the earlier helper stays registered and
    // the answer is false.
    return Registry().emplace(sequence, helper).second;
}

bool PatchHelper::removeHelper(int sequence)
{
    TQUtils::logInfo("removeHelper %d", sequence);
    std::lock_guard<std::mutex> lock(g_RegistryLock);
    // This drops just the registry's share of the helper. A thread that still holds a shared_ptr,
    // such as a cancel in progress, keeps the object alive.
    return Registry().erase(sequence) > 0;
}

std::shared_ptr<PatchHelper> PatchHelper::getHelper(int sequence)
{
    TQUtils::logInfo("getHelper %d", sequence);
    std::lock_guard<std::mutex> lock(g_RegistryLock);
    auto it = Registry().find(sequence);
    return it == Registry().end() ? nullptr : it->second;
}

std::shared_ptr<PatchHelper> PatchHelper::initWithPath_fromUrl_withCrc_withSequence(const std::string& path,
                                                                                   const std::string& url,
                                                                                   int crc, int sequence)
{
    auto helper = std::make_shared<PatchHelper>();
    helper->url = url;
    helper->toPath = path;
    helper->expectedCrc = crc;
    helper->sequenceNumber = sequence;
    if (!addHelper_sequence(helper, sequence))
        return nullptr;
    return helper;
}

void PatchHelper::SetFreeSpaceQuery(FreeSpaceQuery query)
{
    std::lock_guard<std::mutex> lock(g_QueryLock);
    g_FreeSpaceQuery = std::move(query);
}

// Zero, negative and NaN values fail the comparison and restore the default.
void PatchHelper::SetTimeoutSeconds(double seconds) { g_TimeoutSeconds.store(seconds > 0 ? seconds : kTimeoutSeconds); }

// Moves the idle deadline without waking the watchdog. With a limit of 20 s and data at second 15,
// the watchdog still wakes at second 20, computes a new deadline of 35 and sleeps again.
void PatchHelper::Touch()
{
    std::lock_guard<std::mutex> lock(m_WatchLock);
    m_LastActivity = std::chrono::steady_clock::now();
}

void PatchHelper::WaitForDownloads()
{
    RunningDownloads& running = Running();
    std::unique_lock<std::mutex> lock(running.lock);
    running.idle.wait(lock, [&] { return running.count == 0; });
}

PatchHelper::~PatchHelper() { CloseFile(); }

// May be called repeatedly: the handle is cleared after closing, so the destructor does not close
// a file that a call-back has already closed.
void PatchHelper::CloseFile()
{
    if (currentFileHandle)
    {
        std::fclose(currentFileHandle);
        currentFileHandle = nullptr;
    }
}

// Moves state from 1 (preparing) to 2 (transferring); DidFinishLoading goes on to 3 (received) and
// 4 (done). A failure on the way sets -1. A cancel is accepted in state 2 alone.
void PatchHelper::start()
{
    state = 1;
    HttpRequest request;
    request.url = url;
    // Nothing is cached by the connection; ask the path not to serve one.
    request.headers.push_back({"Cache-Control", "no-cache"});

    std::error_code ec;
    std::filesystem::create_directories(FolderOf(toPath), ec);
    if (ec)
    {
        const std::string description = ec.message();
        TQUtils::logInfo("Error creating directories: %s", description.c_str());
        sendError_withMessage("13", description);
        state = -1;
        return;
    }
    // Mode "wb" empties a file already at this path, so the new download does not mix with old
    // contents.
    FILE* file = std::fopen(toPath.c_str(), "wb");
    if (url.empty() || !file)
    {
        // The handle is not yet stored in currentFileHandle, so CloseFile would not find it and it
        // has to be closed here.
        if (file)
            std::fclose(file);
        TQUtils::logInfo("Error downloading file: Failed to initialize connection");
        sendError_withMessage("13", "Failed to initialize connection");
        state = -1;
        return;
    }
    {
        // Connection, file and state 2 are published under one lock, so a cancel from another
        // thread that sees state 2 also finds the connection.
        std::lock_guard<std::mutex> lock(m_StateLock);
        connectionDownload = std::make_shared<HttpConnection>(request, this);
        currentFileHandle = file;
        state = 2;
    }
    TQUtils::logInfo("Downloading bundle: %s to %s", url.c_str(), toPath.c_str());
    // Sets the first activity time before the watchdog begins. Without it the deadline would count
    // from the clock's epoch and could have passed already.
    Touch();
    // The idle time-out: a transfer that moves nothing that long is cut.
    std::thread watchdog([this] {
        const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(g_TimeoutSeconds.load()));
        std::unique_lock<std::mutex> lock(m_WatchLock);
        while (!m_TransferOver)
        {
            const auto deadline = m_LastActivity + limit;
            if (std::chrono::steady_clock::now() >= deadline)
            {
                m_TimedOut = true;
                connectionDownload->Cancel();
                return;
            }
            // Returns at the deadline, on the notify after the transfer, or spuriously; the loop
            // therefore tests the flag and recomputes the deadline each time.
            m_WatchWake.wait_until(lock, deadline);
        }
    });
    connectionDownload->Run();
    {
        // Setting the flag under the lock closes the gap between the watchdog's test and its wait.
        // Otherwise the notify could be lost and the join would last until the deadline.
        std::lock_guard<std::mutex> lock(m_WatchLock);
        m_TransferOver = true;
    }
    m_WatchWake.notify_all();
    // The watchdog uses this object, and destroying a joinable std::thread ends the process, so it
    // is joined before any return below.
    watchdog.join();
    // State 2 means that no failure or finish has been recorded. A time-out that fires while
    // DidFinishLoading is unpacking finds state 3 or later and is not reported.
    if (m_TimedOut && !m_Refused && !m_Cancelled && state == 2)
    {
        DidFailWithError(kHttpErrorTimedOut, "The request timed out.");
        return;
    }
    if (m_Refused)
    {
        // Refused response (status or space): nothing of it stays.
        CloseFile();
        DeleteFile(toPath);
    }
}

bool PatchHelper::cancelDownload()
{
    TQUtils::logInfo("cancelDownload %d %s", sequenceNumber, url.c_str());
    std::lock_guard<std::mutex> lock(m_StateLock);
    if (state != 2 || !connectionDownload)
        return false;
    {
        // Waits for a progress reply that is just being sent; later ones see the flag and are
        // dropped. The lock order is m_StateLock, then m_ReplyLock.
        std::lock_guard<std::mutex> replies(m_ReplyLock);
        m_Cancelled = true;
    }
    connectionDownload->Cancel();
    return true;
}

// Sends error 14 itself when space is short, so callers add no error of their own. The comparison
// is strict: 1000 free bytes do not admit 1000 required. When the free space cannot be read, the
// download goes on.
bool PatchHelper::checkFreeSpace(uint64_t size)
{
    FreeSpaceQuery query;
    {
        std::lock_guard<std::mutex> lock(g_QueryLock);
        // The query is copied so that it runs outside the lock; a replacement may install another
        // one meanwhile.
        query = g_FreeSpaceQuery;
    }
    uint64_t freeBytes = 0;
    std::string error;
    const std::string folder = FolderOf(toPath);
    bool known = query ? query(folder, freeBytes, error) : StatvfsFreeSpace(folder, freeBytes, error);
    if (!known)
    {
        TQUtils::logInfo("Error retrieving file system attributes (%ld): %s", static_cast<long>(errno),
                         error.c_str());
        return true;
    }
    if (freeBytes > size)
        return true;
    char text[128];
    std::snprintf(text, sizeof text, "Not enough disk space! Current: %llu; Required: %llu",
                  static_cast<unsigned long long>(freeBytes), static_cast<unsigned long long>(size));
    sendError_withMessage("14", text);
    return false;
}

void PatchHelper::sendProgress(double progress)
{
    // The lock is held across the test and the send, so a cancel cannot slip in between them.
    // Sequence 7 at 0.45 goes out as "7:0.450000".
    std::lock_guard<std::mutex> replies(m_ReplyLock);
    if (m_Cancelled)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%d:%f", sequenceNumber, progress);
    TQUtils::sendMessage_to_withMethod(text, kReceiver, "CallbackProgress");
}

// The reply reads like "7:13:/a/b.zip:text". Path and message may contain colons themselves, so
// splitting at each colon is not reliable. Codes used here: 11 CRC mismatch, 12 unpacking, 13
// set-up, transfer or writing, 14 disk space.
void PatchHelper::sendError_withMessage(const std::string& code, const std::string& message)
{
    TQUtils::sendMessage_to_withMethod(std::to_string(sequenceNumber) + ":" + code + ":" + toPath + ":" + message,
                                       kReceiver, "CallbackError");
}

void PatchHelper::sendFinished()
{
    TQUtils::sendMessage_to_withMethod(std::to_string(sequenceNumber), kReceiver, "CallbackFinished");
}

void PatchHelper::sendCanceled()
{
    TQUtils::sendMessage_to_withMethod(std::to_string(sequenceNumber), kReceiver, "CallbackCanceled");
}

bool PatchHelper::WillSendRequest(const std::string&, const HttpResponse&) { return true; }

void PatchHelper::DidReceiveResponse(const HttpResponse& response)
{
    if (response.isHTTP)
    {
        const std::string* length = response.Header("Content-Length");
        // A missing, negative or non-numeric length becomes 0, which stands for unknown: no
        // fractions are sent while data arrives, and the space check asks for more than 0 free
        // bytes.
        expectedLength = length ? std::max<int64_t>(std::strtoll(length->c_str(), nullptr, 10), 0) : 0;
        if (response.statusCode < 200 || response.statusCode > 299)
        {
            // An error page is never taken for the patch.
            char text[128];
            std::snprintf(text, sizeof text, "HTTP status %lld: %s", static_cast<long long>(response.statusCode),
                          HttpLocalizedStringForStatusCode(response.statusCode));
            TQUtils::logInfo("Error downloading file: %s", text);
            sendError_withMessage("13", text);
            // Set before the cancel, so that data or a finish call arriving afterwards is ignored
            // and start() removes the file.
            m_Refused = true;
            state = -1;
            connectionDownload->Cancel();
            return;
        }
    }
    else
        expectedLength = std::max<int64_t>(response.expectedContentLength, 0);
    if (!checkFreeSpace(static_cast<uint64_t>(expectedLength)))
    {
        m_Refused = true;
        state = -1;
        connectionDownload->Cancel();
        return;
    }
    // crc32 with a null buffer yields the starting value; CRC and byte count begin anew with each
    // accepted response.
    currentCrc = crc32(0L, Z_NULL, 0);
    m_Received = 0;
}

void PatchHelper::DidReceiveData(const uint8_t* bytes, size_t length)
{
    if (!currentFileHandle || m_Refused)
        return;
    Touch();
    const uint64_t offset = m_Received;
    if (std::fwrite(bytes, 1, length, currentFileHandle) != length)
    {
        const std::string description = std::string("cannot write the file: ") + std::strerror(errno);
        TQUtils::logInfo("Error downloading file: %s", description.c_str());
        sendError_withMessage("13", description);
        m_Refused = true;
        state = -1;
        connectionDownload->Cancel();
        return;
    }
    // The transfer fills the first 0.9 of the progress and unpacking the rest: 500 of 1000 bytes
    // report 0.45.
    m_Received = offset + length;
    // Without a length there is no fraction to report until the end.
    if (expectedLength > 0)
        sendProgress(static_cast<double>(m_Received) * 0.9 / static_cast<double>(expectedLength));
    currentCrc = crc32(static_cast<uLong>(currentCrc), bytes, static_cast<uInt>(length));
}

void PatchHelper::DidFailWithError(int64_t, const std::string& description)
{
    TQUtils::logInfo("Error downloading file: %s", description.c_str());
    // Closed before deletion, so no open handle keeps the removed file's space occupied. start()
    // also comes here for an idle time-out.
    CloseFile();
    DeleteFile(toPath);
    sendError_withMessage("13", description);
    state = -1;
}

void PatchHelper::DidFinishLoading()
{
    if (m_Refused)
        return;
    state = 3;
    // Closing flushes the buffered bytes, which Unpack() needs because it opens the archive by
    // path.
    CloseFile();
    // An expected CRC of 0 turns the check off. Scripts pass a signed number, so the cast restores
    // its bit pattern: -559038737 matches 3735928559. Without it, a negative value would be
    // widened to 64 bits and not match.
    if (expectedCrc != 0 && currentCrc != static_cast<uint32_t>(expectedCrc))
    {
        char text[64];
        std::snprintf(text, sizeof text, "%lu vs %d", static_cast<unsigned long>(currentCrc), expectedCrc);
        TQUtils::logInfo("CRC mismatch: %s", text);
        DeleteFile(toPath);
        sendError_withMessage("11", text);
        state = -1;
        return;
    }
    TQUtils::logInfo("Finished downloading: %s", url.c_str());
    sendProgress(0.9);
    if (!ContainsZip(toPath))
    {
        // A plain file is done once it is on disk.
        state = 4;
        sendProgress(1.0);
        sendFinished();
        return;
    }
    Unpack();
}

// Unpacks into the folder that holds the archive. Each entry is checked against the free space by
// its uncompressed size, and a refusal ends the run as kStopped.
void PatchHelper::Unpack()
{
    const std::string folder = FolderOf(toPath);
    ZipUnpackCallbacks callbacks;
    callbacks.shouldUnpack = [this](const ZipEntryInfo& entry) { return checkFreeSpace(entry.uncompressedSize); };
    callbacks.didUnpack = [this](uint64_t index, uint64_t total) {
        // Maps the entry index onto the last tenth: 3 of 4 gives 0.975.
        sendProgress(0.9 + 0.1 * static_cast<double>(index) / static_cast<double>(total));
    };
    std::string error;
    switch (ZipUnpackArchive(toPath, folder, callbacks, error))
    {
        case ZipUnpackResult::kDone:
            TQUtils::logInfo("Finished unzipping from %s to %s", toPath.c_str(), folder.c_str());
            state = 4;
            sendProgress(1.0);
            sendFinished();
            return;
        case ZipUnpackResult::kStopped:
            // Error 14 has been sent for the entry that did not fit.
            state = -1;
            return;
        case ZipUnpackResult::kFailed:
            if (error.empty())
                error = "unpacking failed";
            TQUtils::logInfo("Error extracting file: %s", error.c_str());
            DeleteFile(toPath);
            sendError_withMessage("12", error);
            state = -1;
            return;
    }
}

extern "C" void _StartPatchDownload(const char* url, const char* toPath, int32_t crc, int32_t sequence)
{
    // A null url or path becomes an empty text, which start() turns into error 13.
    auto helper = PatchHelper::initWithPath_fromUrl_withCrc_withSequence(TQUtils::createNSString(toPath),
                                                                         TQUtils::createNSString(url), crc, sequence);
    if (!helper)
        return;
    RunningDownloads& running = Running();
    {
        std::lock_guard<std::mutex> lock(running.lock);
        // Counted before the thread exists; otherwise WaitForDownloads could see 0 while this
        // download is about to begin.
        ++running.count;
    }
    auto finished = [] {
        RunningDownloads& done = Running();
        std::lock_guard<std::mutex> lock(done.lock);
        if (--done.count == 0)
            done.idle.notify_all();
    };
    try
    {
        std::thread([helper, sequence, finished]() mutable {
            helper->start();
            PatchHelper::removeHelper(sequence);
            helper.reset(); // the helper goes before a waiter is told
            finished();
        }).detach();
    }
    catch (const std::system_error& e)
    {
        // No thread could be created, so its closing steps are done here: free the number, report
        // the error and lower the count, without which a waiter would block forever.
        PatchHelper::removeHelper(sequence);
        helper->sendError_withMessage("13", e.what());
        finished();
    }
}

extern "C" void _CancelPatchDownload(int32_t sequence)
{
    // The shared_ptr keeps the helper alive even if its download ends during this call. An unknown
    // number or a download outside state 2 gets no reply.
    auto helper = PatchHelper::getHelper(sequence);
    if (helper && helper->cancelDownload())
        helper->sendCanceled();
}
