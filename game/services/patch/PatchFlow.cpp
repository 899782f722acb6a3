/*
 * Runs the start-up patch sequence as a state machine that the game steps once per frame.
 * PatchFlow::Update ticks the current state and then advances the download routine. A server state
 * sends its request on its first tick, and the reply handler picks the next state, usually in the
 * order server data, version check, manifest, download, game data. The states share one
 * PatchContext and reach the game through the host interface. A state left in kFailed ends the run
 * with its result code; only the game data state completes it. States hold a reference to their
 * flow, so the flow must stay where it was built.
 */
#include "game/services/patch/PatchFlow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "game/data/DataNodeSerializer.h"
#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/network/web/WwwRequest.h"
#include "game/services/Crc32.h"
#include "game/services/UrlUtil.h"

namespace zz::game
{
namespace
{
// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix. An empty suffix matches any text.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// still ends: with "a" to "aa", "aba" becomes "aabaa".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position and would keep the loop from ending
    // normally.
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Folds case byte by byte, which is enough for ASCII markers; an empty part is found in any text.
bool ContainsIgnoringCase(const std::string& text, const std::string& part)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The cast to unsigned char above is required, since tolower is undefined for the negative
        // values that UTF-8 bytes can have as plain char.
        return s;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

// Int32 of the text, -1 when it is none.
int32_t VersionNumber(const std::string& text)
{
    if (text.empty())
        return -1;
    size_t used = 0;
    try
    {
        const long long v = std::stoll(text, &used, 10);
        // The whole text must be consumed and fit: "12" gives 12, while "12a" stops after two of
        // three characters and gives -1, as does "2147483648", one above the Int32 maximum.
        if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
            return -1;
        return int32_t(v);
    }
    catch (...)
    {
        // stoll throws both for text without digits and for values beyond long long; either counts
        // as no number.
        return -1;
    }
}

// Reduces a manifest entry to what is kept between runs. Both the pending size and the download
// walk compare this form with the stored record, so the two must go on using the same conversion.
PatchRecord ToRecord(const PatchManifestEntry& entry)
{
    PatchRecord r;
    r.name = ToUtf8(entry.name);
    r.crc = entry.crc;
    r.size = entry.size;
    return r;
}

// Missing info and info without a version both give empty text, which VersionNumber turns into -1,
// so callers need no separate check.
std::string VersionOf(const std::optional<PatchVersionInfo>& info)
{
    if (!info || !info->version)
        return "";
    return ToUtf8(*info->version);
}
} // namespace

// ---- context ----

std::string PatchContext::LocalVersion() const
{
    return VersionOf(localInfo);
}

std::string PatchContext::RemoteVersion() const
{
    return VersionOf(remoteInfo);
}

// ---- state base ----

PatchContext& PatchState::Context()
{
    return flow.context;
}

IPatchFlowHost& PatchState::Host()
{
    return flow.Host();
}

// Sets the status before sending, so that Update, which acts only on kIdle, doesn't send a second
// request while the first is under way.
void PatchState::Start()
{
    status = kRunning;
    Send(url);
}

void PatchState::Update()
{
    if (status == kIdle)
        Start();
}

// Completes the address and starts the request; the answer reaches OnRequestDone unless the state
// has been entered again or destroyed meanwhile.
void PatchState::Send(const std::string& address)
{
    if (address.empty())
        return;
    std::string target = address;
    // An address that already carries the query marker is left without the random parameter.
    // Otherwise the random value makes the address differ between requests; %g keeps six
    // significant digits, so 0.123456789 is sent as 0.123457.
    if (target.find(kQueryMarker) == std::string::npos)
    {
        char value[32];
        std::snprintf(value, sizeof value, "%g", double(Host().RandomValue()));
        target += std::string(kNoCacheParameter) + value;
    }
    const std::string account = Host().AccountId();
    if (!account.empty())
        target += kAccountParameter + account;
    auto request = WwwRequest::Create();
    request->url = target;
    request->timeout = kTimeout;
    request->attempts = kAttempts;
    // Remembers which entry into the state this request belongs to. If it's sent at generation 4
    // and Enter raises the counter to 5, the late reply no longer matches and is dropped.
    const int32_t generation = *m_Generation;
    std::weak_ptr<int32_t> alive = m_Generation;
    WwwRequest::Start(
        request,
        [this, alive, generation](int32_t result, WwwTextResponse& response) {
            // The weak pointer must be locked before any member is touched: once the state is
            // gone, the captured this is invalid and the lock gives null.
            auto current = alive.lock();
            if (current == nullptr || *current != generation)
                return;
            OnRequestDone(result, ToUtf8(response.text));
        },
        nullptr);
}

// Sets the status before calling the hook, because the hook may enter a state again and so put the
// status back to kIdle; written afterwards, the status would undo that retry.
void PatchState::OnRequestDone(int32_t result, const std::string& text)
{
    if (result == int32_t(WwwResult::Success))
    {
        status = kSucceeded;
        OnSuccess(&text);
        return;
    }
    if (result == int32_t(WwwResult::Error) || result == int32_t(WwwResult::TimedOut))
    {
        status = kFailed;
        // The response text is kept as error detail only in the host's alternative mode.
        if (Host().AltMode())
            Context().errorDetail = text;
        OnFailed();
    }
}

// ---- state 0: server status ----

void ServerStatusState::Enter()
{
    // Invalidates replies to requests sent before this entry. The kIdle status then makes the next
    // Update send a new one.
    ++*m_Generation;
    status = kIdle;
    resultCode = 3;
    statusText = Host().Format(PatchFlow::kRequestStatusKey, {});
    url = Host().LaunchContentUrl();
    attempts = 0;
}

// Picks the next step from the status code in the reply. The cases that show a notice leave the
// status at kSucceeded, so the flow stays in this state without sending again until a popup button
// or Restart moves it.
void ServerStatusState::OnSuccess(const std::string* text)
{
    // Text that doesn't parse and JSON whose root is no object both leave the reply null; the code
    // below treats the two alike.
    JsonObjectRef reply;
    try
    {
        JsonValue parsed = JsonParser::Parse(FromUtf8(text != nullptr ? *text : std::string()));
        if (parsed.Kind() == JsonKind::Object)
            reply = parsed.AsObject();
    }
    catch (...)
    {
        reply = nullptr;
    }
    const JsonObject* dict = reply.get();
    const int32_t code = JsonDict::GetInt(dict, kStatusKey, -1);
    configText = ToUtf8(JsonDict::GetString(dict, kConfigKey, Text()));
    storeUrl = ToUtf8(JsonDict::GetString(dict, kStoreKey, Text()));
    // Turns a received reply into a failure with result code 4. At attempts 2 the hook is skipped
    // and the status stays kFailed, on which the next Tick ends the run.
    auto refuse = [this] {
        status = kFailed;
        resultCode = 4;
        if (attempts != 2)
            OnFailed();
    };
    switch (code)
    {
    case kStatusOpen:
        // The version check is entered only after the configuration has been accepted, since its
        // Enter asks the host for the content root straight away.
        if (Host().LoadLaunchConfig(configText))
        {
            Host().ClosePopup();
            flow.ChangeState(VersionCheckState::kId);
        }
        else
            refuse();
        return;
    case kStatusMaintenance:
    {
        const int64_t start = JsonDict::GetLong(dict, kStartKey, 0);
        const int64_t end = JsonDict::GetLong(dict, kEndKey, 0);
        std::string message = ToUtf8(JsonDict::GetString(dict, kMessageKey, Text()));
        // The server's own message has priority; the built-in text with the formatted start and
        // end times is used only when that is empty.
        if (message.empty())
            message = Host().Format(PatchFlow::kMaintenanceKey,
                                    {PatchFlow::kMaintenanceStart, Host().FormatEpochSeconds(start),
                                     PatchFlow::kMaintenanceEnd, Host().FormatEpochSeconds(end)});
        Host().ShowNotice(message);
        return;
    }
    case kStatusUpdateRequired:
        Host().ShowUpdateNotice(Host().Format(PatchFlow::kUpdateRequiredKey, {}), [this] { OpenStore(); });
        return;
    case kStatusUpdateAvailable:
        // Unlike the required update, this one can be declined: OnLater then goes on with the data
        // already on the device. The callbacks capture this, so the state has to outlive the
        // popup.
        Host().ShowConfirm(Host().Format(PatchFlow::kUpdateAvailableKey, {}), [this] { OpenStore(); },
                           [this] { OnLater(); });
        return;
    default:
        refuse();
        return;
    }
}

// Changes neither state nor status, so the flow still waits here when the player comes back from
// the store.
void ServerStatusState::OpenStore()
{
    Host().OpenUrl(storeUrl);
}

// Skips version check, manifest and download and goes straight to loading the game data.
void ServerStatusState::OnLater()
{
    Host().ClosePopup();
    flow.ChangeState(LoadDataState::kId);
}

// ---- state 1: server configuration ----

void ServerConfigState::Enter()
{
    ++*m_Generation;
    status = kIdle;
    resultCode = 3;
    statusText = Host().Format(PatchFlow::kRequestStatusKey, {});
    url = Host().LaunchServerUrl();
    attempts = 0;
}

// A configuration the host rejects is treated like a failed request and uses up the same retries;
// the notice appears only when none is left.
void ServerConfigState::OnSuccess(const std::string* text)
{
    if (Host().LoadLaunchConfig(text != nullptr ? *text : std::string()))
    {
        flow.ChangeState(VersionCheckState::kId);
        return;
    }
    status = kFailed;
    resultCode = 4;
    if (attempts != kMaxRetries)
        OnFailed();
    else
        Host().ShowNotice(Host().Format(PatchFlow::kConfigErrorKey, {}));
}

// Retries by entering the state again, which leaves it kIdle so that the next Update sends the
// request. With the count starting at 0 and stopping at kMaxRetries, there are at most kMaxRetries
// + 1 requests. After the last one the status stays kFailed and Tick ends the run.
void ServerConfigState::OnFailed()
{
    if (attempts == kMaxRetries)
        return;
    // Enter sets attempts back to 0, so the count is saved before and restored after it; otherwise
    // the retries would never run out.
    const int32_t tried = attempts;
    Enter();
    attempts = tried + 1;
}

// ---- state 3: version check ----

std::string VersionCheckState::ResetTagKey()
{
    return kResetTagPrefix + Host().BuildTag();
}

void VersionCheckState::Enter()
{
    ++*m_Generation;
    status = kIdle;
    resultCode = 8;
    statusText = Host().Format(PatchFlow::kRequestStatusKey, {});
    // Without a content root there is nothing to compare with: downloaded content is dropped and
    // the built-in data loaded. ChangeState has then already replaced the current state, so no
    // request goes out from here.
    if (Host().ContentRoot().empty())
    {
        ClearDownloadedContent();
        flow.ChangeState(LoadDataState::kId);
        return;
    }
    url = flow.BuildServerUrl(kPath);
}

// Stores the server's version in the context, where the download state later reads it, and clears
// the downloaded content if the version went back or the reset marker changed.
void VersionCheckState::OnSuccess(const std::string* text)
{
    PatchVersionInfo remote;
    JsonDataNodeSerializer serializer;
    serializer.FromText(FromUtf8(text != nullptr ? *text : std::string()), remote, kRootName);
    Context().remoteInfo = remote;
    const int32_t remoteNumber = VersionNumber(Context().RemoteVersion());
    const int32_t localNumber = VersionNumber(Context().LocalVersion());
    // Both versions must be numbers: local 120 and remote 118 is a downgrade, while a missing
    // local version (-1) is not. Equal or higher remote numbers keep the content.
    const bool downgrade = remoteNumber != -1 && localNumber != -1 && remoteNumber < localNumber;
    IPatchRecordStore& prefs = Host().Prefs();
    const std::string key = ResetTagKey();
    const std::string stored = prefs.HasKey(key) ? prefs.GetString(key) : std::string();
    const std::string marker = ToUtf8(remote.marker);
    if (downgrade || stored != marker)
        ClearDownloadedContent();
    // Must follow the clearing, which deletes this very key. Written earlier, the marker would be
    // lost and the content cleared again on the next run.
    prefs.SetString(key, marker);
    flow.ChangeState(ManifestState::kId);
}

// Removes the files, the local version file and the reset marker together, so that none of them
// speaks for content that is gone. The patch records in the preferences are not touched here; the
// download walk measures the folders to notice missing files.
void VersionCheckState::ClearDownloadedContent()
{
    DeleteFolderContents(Host().DownloadPath(""));
    Host().DeleteContentVersionFile();
    Host().Prefs().DeleteKey(ResetTagKey());
}

// Empties the folder but keeps the folder itself. Errors are ignored, so a file that can't be
// removed doesn't stop the others.
void VersionCheckState::DeleteFolderContents(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec))
        return;
    // Paths are collected before anything is deleted, because whether a running directory
    // iteration sees such changes is unspecified. A link to a folder goes to the files, so only
    // the link is removed.
    std::vector<fs::path> files, folders;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        (it->is_directory(ec) && !it->is_symlink(ec) ? folders : files).push_back(it->path());
    for (const fs::path& f : files)
        fs::remove(f, ec);
    for (const fs::path& d : folders)
        fs::remove_all(d, ec);
}

// ---- state 4: manifest ----

void ManifestState::Enter()
{
    ++*m_Generation;
    status = kIdle;
    resultCode = 9;
    statusText = Host().Format(PatchFlow::kRequestStatusKey, {});
    url = flow.BuildServerUrl(kPath);
}

void ManifestState::OnSuccess(const std::string* text)
{
    PatchManifest manifest;
    JsonDataNodeSerializer serializer;
    serializer.FromText(FromUtf8(text != nullptr ? *text : std::string()), manifest, kRootName);
    // A manifest without entries counts as a failure with its own result code, not as "nothing to
    // download".
    if (manifest.Entries().Count() == 0)
    {
        resultCode = 10;
        status = kFailed;
        OnFailed();
        return;
    }
    Context().manifest = manifest;
    DecideDownload(PendingDownloadSize(*Context().manifest));
}

// Sums the sizes of entries whose stored record is missing or different. It goes by the records
// alone, without looking at the disk, so the amount really downloaded can differ, for example when
// an archive can be reused.
int64_t ManifestState::PendingDownloadSize(const PatchManifest& manifest)
{
    int64_t total = 0;
    for (const auto& [key, entry] : manifest.Entries().Entries())
    {
        PatchRecord stored;
        if (!PatchRecords::Load(Host().Prefs(), ToUtf8(entry.name), stored) || !(stored == ToRecord(entry)))
            total += entry.size;
    }
    return total;
}

// Below the threshold the download starts unasked, also for a total of 0, because the walk still
// verifies the installed folders. From the threshold on, the player decides, and the flow waits in
// this state meanwhile.
void ManifestState::DecideDownload(int64_t totalBytes)
{
    if (totalBytes < kAskThreshold)
    {
        Host().PostWorking(true);
        flow.ChangeState(DownloadState::kId);
        return;
    }
    Host().PostWorking(false);
    // Rounds up to whole units of 1048576 bytes: 1048576 bytes give 1, and one byte more gives
    // (1048577 + 1048575) / 1048576 = 2.
    const std::string megabytes = std::to_string((totalBytes + 1048575) / 1048576);
    std::string message = Host().Format(PatchFlow::kSizeQuestionKey, {PatchFlow::kSizePlaceholder, megabytes});
    if (message.empty())
    {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, kFallbackQuestion, megabytes.c_str());
        message = buffer;
    }
    Host().ShowPopup(message, Host().Format(PatchFlow::kDownloadLabelKey, {}), [this] { OnDownloadConfirmed(); },
                     Host().Format(PatchFlow::kQuitLabelKey, {}), [this] { OnQuit(); }, 0);
}

void ManifestState::OnDownloadConfirmed()
{
    Host().PostWorking(true);
    flow.ChangeState(DownloadState::kId);
    Host().ClosePopup();
}

void ManifestState::OnQuit()
{
    Host().Quit();
}

// ---- state 5: download ----

void DownloadState::Enter()
{
    status = kIdle;
    statusText = Host().Format(PatchFlow::kDownloadStatusKey, {});
    installedFolders.clear();
    // Entering again restarts the walk.
    m_Routine = Routine();
}

// Prepares the walk over the manifest. The entries are copied into the routine, so the walk
// doesn't depend on the manifest in the context staying unchanged.
void DownloadState::Start()
{
    status = kRunning;
    m_Routine = Routine();
    m_Routine.patcher = Host().CreatePatcher();
    const PatchManifest* manifest = Context().manifest ? &*Context().manifest : nullptr;
    total = manifest != nullptr ? int32_t(manifest->Entries().Count()) : 0;
    Context().currentIndex = 0;
    if (manifest != nullptr)
        for (const auto& [key, entry] : manifest->Entries().Entries())
        {
            m_Routine.entries.push_back(entry);
            // An entry without a name of its own takes its key, since address, archive path and
            // record are all built from the name.
            if (m_Routine.entries.back().name.empty())
                m_Routine.entries.back().name = key;
        }
    processed = 0;
    // The routine runs from the flow's coroutine pass of this frame on.
    m_Routine.step = Routine::kNextEntry;
}

std::string DownloadState::GetEntryUrl(const std::string& name)
{
    const std::string base = UrlUtil::Join(Host().ContentRoot(), Host().PlatformFolder());
    return ReplaceAll(UrlUtil::Join(base, name), PatchFlow::kReplacedText, PatchFlow::kReplacementText);
}

std::string DownloadState::GetArchivePath(const PatchManifestEntry& entry)
{
    return Host().DownloadPath(ToUtf8(entry.name));
}

// The folder is the archive path up to its last separator: "/data/a/b.zip" gives "/data/a". A path
// without a separator, or with its only one at the start, gives empty text.
std::string DownloadState::GetInstallFolder(const PatchManifestEntry& entry)
{
    const std::string path = GetArchivePath(entry);
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos || at == 0 ? std::string() : path.substr(0, at);
}

// Records the entry as current once the patcher is done with it, then marks the files below its
// folder as excluded from backup. Entries that share a folder have its files marked again each
// time.
void DownloadState::OnEntryInstalled(const PatchManifestEntry& entry, const std::string& folder)
{
    PatchRecords::Save(Host().Prefs(), ToRecord(entry));
    if (ContainsIgnoringCase(ToUtf8(entry.name), kDataEntryMarker))
        Host().SetPatchedContent(true);
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec))
                Host().SetNoBackupFlag(it->path().string());
    // Folders are collected without duplicates, so one shared by several entries is measured once
    // at the end.
    installedFolders.insert(folder);
}

void DownloadState::ForgetEntry(const PatchManifestEntry& entry)
{
    Host().Prefs().DeleteKey(ToUtf8(entry.name));
    // Saves at once, so that the removal doesn't wait for a later write of the preferences.
    Host().Prefs().Save();
}

// Takes the next entry and leaves the routine in the step that handles it. After the last entry,
// or once one has failed, it turns to measuring the folders instead.
void DownloadState::StartEntry()
{
    Routine& r = m_Routine;
    if (r.next >= r.entries.size() || status == kFailed)
    {
        StartSizingFolders();
        return;
    }
    r.entry = r.entries[r.next++];
    ++processed;
    // Counts up before the work begins, so the index in the context reads 1 during the first
    // entry.
    ++Context().currentIndex;
    Context().currentEntryName = ToUtf8(r.entry.name);
    r.folder = GetInstallFolder(r.entry);
    PatchRecord stored;
    // A matching record only says that the entry was installed once. The folder is therefore
    // measured as well, on a background task, and compared with the stored size before the entry
    // is skipped.
    if (!PatchRecords::Load(Host().Prefs(), ToUtf8(r.entry.name), stored) || !(stored == ToRecord(r.entry)))
    {
        TryReuseOrDownload();
        return;
    }
    r.task = std::make_unique<BackgroundTask<std::string, int64_t>>(r.folder, &DownloadState::TryGetFolderSize);
    r.task->Start();
    r.step = Routine::kMeasuring;
}

// Uses the archive on disk if its size and checksum fit, otherwise starts the download. Callers
// tell the outcome from the step: kNextEntry for reuse, kDownloading for a transfer.
void DownloadState::TryReuseOrDownload()
{
    Routine& r = m_Routine;
    const std::string archive = GetArchivePath(r.entry);
    if (IsArchiveReusable(archive, ToRecord(r.entry)))
    {
        PatchRecords::Save(Host().Prefs(), ToRecord(r.entry));
        installedFolders.insert(r.folder);
        r.step = Routine::kNextEntry;
        return;
    }
    r.patcher->StartDownload(GetEntryUrl(ToUtf8(r.entry.name)), archive, r.entry.crc);
    r.step = Routine::kDownloading;
}

void DownloadState::StartSizingFolders()
{
    Routine& r = m_Routine;
    r.foldersToSize.assign(installedFolders.begin(), installedFolders.end());
    r.nextFolder = 0;
    r.sizes.clear();
    // The sizing step takes a null task as the sign to start the next folder, so no earlier task
    // may be left here.
    r.task.reset();
    r.step = r.foldersToSize.empty() ? Routine::kClosing : Routine::kSizingFolders;
}

// The download as a coroutine written out by hand. Returning true yields until the next frame,
// continue goes on within the same frame, and false means the routine isn't running any more. A
// new step has to set r.step before it does either, or it will be run again.
bool DownloadState::StepRoutine()
{
    Routine& r = m_Routine;
    for (;;)
    {
        switch (r.step)
        {
        case Routine::kIdle:
            return false;
        case Routine::kNextEntry:
            StartEntry();
            if (r.step == Routine::kNextEntry)
                continue; // reused without yielding
            // These two steps wait for work in the background. The other steps StartEntry can
            // leave, kSizingFolders and kClosing, go on in the same frame.
            if (r.step == Routine::kMeasuring || r.step == Routine::kDownloading)
                return true;
            continue;
        case Routine::kMeasuring:
        {
            if (!r.task->Poll())
                return true;
            const int64_t stored = PatchRecords::GetStoredSize(Host().Prefs(), r.folder);
            // The outcome is read before the task is released, and a failed measurement never
            // counts as a match, even if both sizes are 0.
            const bool ok = r.task->Ok();
            const int64_t measured = r.task->Result();
            r.task.reset();
            if (ok && measured == stored)
            {
                // An intact entry costs one frame before the next is taken.
                r.step = Routine::kEndOfFrame;
                return true;
            }
            char warning[512];
            std::snprintf(warning, sizeof warning, kSizeMismatchWarning, r.folder.c_str(), (long long)stored,
                          (long long)measured, (long long)(stored - measured));
            Host().LogWarning(warning);
            TryReuseOrDownload();
            if (r.step == Routine::kDownloading)
                return true;
            continue;
        }
        case Routine::kEndOfFrame:
            r.step = Routine::kNextEntry;
            continue;
        case Routine::kDownloading:
        {
            PlatformPatcher& p = *r.patcher;
            // Errors are tested before isDone, so a transfer that ended with an error is never
            // recorded as installed.
            if (p.HasError())
            {
                ForgetEntry(r.entry);
                resultCode = p.errorCode;
                Context().errorDetail = p.errorMessage;
                status = kFailed;
                OnFailed();
                // Goes on to StartEntry, which sees kFailed and takes no further entry; the
                // folders finished so far are still measured and the patcher is closed.
                r.step = Routine::kNextEntry;
                continue;
            }
            if (p.isDone)
            {
                OnEntryInstalled(r.entry, r.folder);
                r.step = Routine::kNextEntry;
                continue;
            }
            Context().entryProgress = p.progress;
            return true;
        }
        case Routine::kSizingFolders:
            if (r.task == nullptr)
            {
                // Sizes are saved in one go after the last folder, so an interrupted pass stores
                // none of them.
                if (r.nextFolder >= r.foldersToSize.size())
                {
                    PatchRecords::SaveSizes(Host().Prefs(), r.sizes);
                    r.step = Routine::kClosing;
                    continue;
                }
                r.task = std::make_unique<BackgroundTask<std::string, int64_t>>(r.foldersToSize[r.nextFolder],
                                                                                &DownloadState::TryGetFolderSize);
                r.task->Start();
                return true;
            }
            if (!r.task->Poll())
                return true;
            // A folder that couldn't be measured is left out rather than saved with size 0. The
            // index moves only afterwards, as it still names the folder of this task.
            if (r.task->Ok())
                r.sizes[r.foldersToSize[r.nextFolder]] = r.task->Result();
            r.task.reset();
            ++r.nextFolder;
            continue;
        case Routine::kClosing:
            // A failed status is kept. The yield below gives Tick one more pass before kFinishing
            // changes the state, so a failure is still seen on this state.
            if (status == kRunning)
                status = kSucceeded;
            if (r.patcher != nullptr)
                r.patcher->Close();
            r.step = Routine::kFinishing;
            return true;
        case Routine::kFinishing:
            // The routine is at rest and the patcher released before OnSuccess moves the flow to
            // the next state.
            r.step = Routine::kIdle;
            r.patcher.reset();
            OnSuccess(nullptr);
            return false;
        }
    }
}

void DownloadState::OnSuccess(const std::string*)
{
    // Only a complete download makes the server's record the local one: a
    // failed entry must not leave broken content counted as current.
    if (status == kSucceeded)
    {
        Host().SaveContentVersionFile(Context().remoteInfo ? &*Context().remoteInfo : nullptr);
        Host().SetContentVersion(Context().RemoteVersion());
    }
    flow.ChangeState(LoadDataState::kId);
    Host().CleanBundleCache();
}

// Runs on a background task, which is why it is static and works only on its arguments. Any error
// gives 0 with ok false, so a partial sum is never reported; an existing but empty folder gives 0
// with ok true.
int64_t DownloadState::TryGetFolderSize(const std::string& folder, bool& ok)
{
    namespace fs = std::filesystem;
    ok = false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return 0;
    int64_t sum = 0;
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
    {
        // Archives are left out, so a folder measures the same whether its archive is still there
        // or not.
        if (!it->is_regular_file(ec) || EndsWith(it->path().filename().string(), kArchiveSuffix))
            continue;
        const auto size = it->file_size(ec);
        if (ec)
            return 0;
        sum += static_cast<int64_t>(size);
    }
    if (ec)
        return 0;
    ok = true;
    return sum;
}

// Compares the size first, which needs no reading; only a file of the right length is read in full
// for the checksum. That happens in the calling step, not on a background task.
bool DownloadState::IsArchiveReusable(const std::string& archivePath, const PatchRecord& entry)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archivePath, ec))
        return false;
    const auto length = std::filesystem::file_size(archivePath, ec);
    if (ec || static_cast<int64_t>(length) != entry.size)
        return false;
    std::ifstream in(archivePath, std::ios::binary);
    if (!in)
        return false;
    try
    {
        return Crc32::ComputeStream(in) == entry.crc;
    }
    catch (const std::ios_base::failure&)
    {
        return false;
    }
}

// ---- state 6: game data ----

void LoadDataState::Enter()
{
    status = kIdle;
    resultCode = 0;
    statusText = Host().Format(PatchFlow::kDataStatusKey, {});
}

void LoadDataState::Start()
{
    status = kRunning;
    Host().StartDataLoad();
}

// Polls the host's load: 1 means done, 2 failed, and any other value keeps waiting. Success is
// acted on one Update later, when the kSucceeded case completes the flow; that ends the updates,
// so it runs once.
void LoadDataState::Update()
{
    switch (status)
    {
    case kIdle:
        Start();
        break;
    case kRunning:
    {
        const int32_t state = Host().DataLoadState();
        if (state == 1)
            status = kSucceeded;
        else if (state == 2)
        {
            status = kFailed;
            resultCode = kDataLoadFailed;
            OnFailed();
        }
        break;
    }
    case kSucceeded:
        OnSuccess(nullptr);
        break;
    default:
        break;
    }
}

void LoadDataState::OnSuccess(const std::string*)
{
    Host().SetPatchedContent(false);
    flow.Complete();
}

// ---- the flow ----

PatchFlow::PatchFlow(IPatchFlowHost& host) : host(host)
{
}

// Returns null if the marker object exists, so callers must check the result. The constructor adds
// no states; InitStates has to run before the first ChangeState.
std::unique_ptr<PatchFlow> PatchFlow::Create(IPatchFlowHost& host)
{
    if (host.MarkerObjectExists())
        return nullptr;
    host.CreateFlowObject(kObjectName);
    auto flow = std::make_unique<PatchFlow>(host);
    flow->InitStates();
    return flow;
}

void PatchFlow::InitStates()
{
    AddState(std::make_unique<ServerStatusState>(*this));
    AddState(std::make_unique<ServerConfigState>(*this));
    AddState(std::make_unique<VersionCheckState>(*this));
    AddState(std::make_unique<ManifestState>(*this));
    AddState(std::make_unique<DownloadState>(*this));
    AddState(std::make_unique<LoadDataState>(*this));
}

void PatchFlow::AddState(std::unique_ptr<PatchState> state)
{
    // The id is read first, because the pointer is moved from in the emplace call. A duplicate id
    // throws, and the state already registered stays.
    const int32_t id = state->Id();
    if (!states.emplace(id, std::move(state)).second)
        throw std::invalid_argument("An item with the same key has already been added.");
}

PatchState* PatchFlow::GetState(int32_t id)
{
    auto it = states.find(id);
    if (it == states.end())
        throw std::out_of_range("The given key was not present in the dictionary.");
    return it->second.get();
}

// Only sets the phase; the next Tick does the actual start, reading the local version again and
// choosing the first state.
void PatchFlow::Restart()
{
    phase = kStartRun;
    context.resultCode = 0;
}

void PatchFlow::ChangeState(int32_t id)
{
    currentState = GetState(id);
    if (currentState == nullptr)
    {
        host.LogWarning(kUnknownStateWarning + std::to_string(id));
        return;
    }
    currentState->Enter();
    // Enter may itself change the state, as the version check does without a content root. Reading
    // through currentState then gives the text of the state finally reached.
    context.statusText = currentState->StatusText();
}

void PatchFlow::Complete()
{
    phase = kCompleted;
    host.AllowScreenSleep(true);
}

std::string PatchFlow::BuildServerUrl(const std::string& path)
{
    return ReplaceAll(UrlUtil::Join(host.ContentRoot(), path), kReplacedText, kReplacementText);
}

// Ticks first, so a download started in this frame also takes its first routine step in it. The
// routine is stepped whatever the phase or current state, which lets it finish its closing work
// after a failure.
void PatchFlow::Update()
{
    Tick();
    if (auto it = states.find(DownloadState::kId); it != states.end())
    {
        DownloadState& download = static_cast<DownloadState&>(*it->second);
        if (download.IsRoutineRunning())
            download.StepRoutine();
    }
}

void PatchFlow::Tick()
{
    switch (phase)
    {
    case kStartRun:
    {
        host.AllowScreenSleep(false);
        host.SetPatchedContent(true);
        context.resultCode = 0;
        context.currentIndex = 0;
        // The local version is loaded before any state is entered, since the version check
        // compares against it. Resetting it when loading fails keeps the value of an earlier run
        // from being used.
        PatchVersionInfo local;
        if (host.LoadContentVersionFile(local))
            context.localInfo = local;
        else
            context.localInfo.reset();
        if (!host.LaunchContentUrl().empty())
            ChangeState(ServerStatusState::kId);
        else if (!host.LaunchServerUrl().empty())
            ChangeState(ServerConfigState::kId);
        else
            ChangeState(LoadDataState::kId); // no server: the built-in data
        // Written after ChangeState, so a phase set from within an Enter would be overwritten;
        // Enter methods must not call Complete or Restart.
        phase = kRunning;
        break;
    }
    case kRunning:
        if (currentState != nullptr)
        {
            currentState->Update();
            // Update may have changed currentState, so the status is that of the state reached
            // now. A retry has already put it back to kIdle and doesn't end the run.
            if (currentState->Status() == PatchState::kFailed)
            {
                context.resultCode = currentState->ResultCode();
                phase = kEnded;
            }
        }
        break;
    // This phase and kEnded last until Restart, so their calls are repeated on each Tick and must
    // bear repetition.
    case kCompleted:
        host.Prefs().SetString(kLocalVersionKey, context.LocalVersion());
        host.AllowScreenSleep(true);
        break;
    case kEnded:
        host.AllowScreenSleep(true);
        break;
    default:
        break;
    }
}
} // namespace zz::game
