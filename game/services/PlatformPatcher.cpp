/*
 * Runs patch downloads through a replaceable backend and keeps records of what was fetched.
 * StartDownload numbers the request and hands it to the backend, whose replies come back as text
 * beginning with that number. The callbacks drop replies to older requests and turn the rest into
 * progress, error and done fields that the caller can watch. PatchRecords is separate from that
 * flow: it stores archive records and folder sizes as strings and parses them back with the same
 * helpers.
 */
#include "game/services/PlatformPatcher.h"

#include <charconv>
#include <vector>

extern "C" {
// Weak symbols have a null address when the program is linked without the plug-in, which is what
// the tests in Start and Cancel rely on.
__attribute__((weak)) void _StartPatchDownload(const char* url, const char* toPath, int32_t crc, int32_t sequence);
__attribute__((weak)) void _CancelPatchDownload(int32_t sequence);
}

namespace zz::game
{
// Shared by the whole process, so request numbers do not repeat between patchers, and starting a
// download in one makes replies to earlier requests stale.
int32_t PlatformPatcher::lastRequestId = 0;

namespace
{
template <class T> bool ParseWholeNumber(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, out);
    // The whole text must be consumed, so "12x" and "" both fail. In the "12x" case out has
    // already been set to 12, so callers must not use it after a false result.
    return ec == std::errc() && at == end && !text.empty();
}

// Splits into at most `limit` parts; the last keeps its separators.
std::vector<std::string> SplitReply(const std::string& text, char separator, size_t limit)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Stops one part short of the limit, and the rest goes in whole: "7;a;b" split on ';' with
    // limit 2 gives "7" and "a;b". At least one part always comes back, so taking element 0 is
    // valid even for an empty reply.
    while (parts.size() + 1 < limit)
    {
        size_t at = text.find(separator, start);
        if (at == std::string::npos)
            break;
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}
} // namespace

bool IosPatchBackend::Start(PlatformPatcher&, const std::string& url, const std::string& path, int32_t crc,
                            int32_t requestId)
{
    if (_StartPatchDownload == nullptr)
        return false;
    _StartPatchDownload(url.c_str(), path.c_str(), crc, requestId);
    // True means only that the request was handed over; the outcome arrives later through the
    // callbacks.
    return true;
}

void IosPatchBackend::Cancel(int32_t requestId)
{
    if (_CancelPatchDownload != nullptr)
        _CancelPatchDownload(requestId);
}

PlatformPatcher::PlatformPatcher(std::unique_ptr<IPatchBackend> b) : backend(std::move(b)) {}

PlatformPatcher::~PlatformPatcher()
{
    // Keeps the shared pointer from outliving this object, but leaves it alone if another patcher
    // has since become active.
    if (active == this)
        active = nullptr;
}

std::unique_ptr<PlatformPatcher> PlatformPatcher::Create()
{
    return std::make_unique<PlatformPatcher>(std::make_unique<IosPatchBackend>());
}

void PlatformPatcher::StartDownload(const std::string& url, const std::string& path, int32_t crc)
{
    errorMessage.clear();
    errorCode = 0;
    isDone = false;
    // After Close there is no backend, so the call counts as done at once, with no error set.
    if (!backend)
    {
        isDone = true;
        return;
    }
    // The number and the active pointer are set before Start, so a reply that arrives while Start
    // is still running is already recognised.
    requestId = ++lastRequestId;
    active = this;
    // A backend that cannot start would leave the caller waiting for ever.
    if (!backend->Start(*this, url, path, crc, requestId))
        SetError(kUnreadableError, path, "Failed to start the patch download");
}

void PlatformPatcher::Cancel()
{
    if (backend)
        backend->Cancel(requestId);
}

// Release runs before the backend is destroyed. Closing again does nothing, and a later Cancel is
// ignored.
void PlatformPatcher::Close()
{
    if (backend)
        backend->Release();
    backend.reset();
}

bool PlatformPatcher::IsCurrent(const std::string& reply)
{
    int32_t id;
    // The number is compared with the latest request of the process, not with this object's own:
    // once request 4 has started, a late reply for 3 is dropped. The && keeps id from being read
    // when parsing failed.
    return ParseWholeNumber(SplitReply(reply, kSeparator, 2)[0], id) && id == lastRequestId;
}

void PlatformPatcher::CallbackProgress(const std::string& reply)
{
    if (!IsCurrent(reply))
        return;
    auto parts = SplitReply(reply, kSeparator, 2);
    if (parts.size() < 2)
        return;
    // The plug-in always writes a point, whatever the device's locale.
    double value;
    if (ParseWholeNumber(parts[1], value))
        progress = static_cast<float>(value);
}

void PlatformPatcher::CallbackError(const std::string& reply)
{
    if (!IsCurrent(reply))
        return;
    // The limit of four lets the message, which comes last, contain separators. A reply that does
    // not have this shape is kept whole as the message under kUnreadableError.
    auto parts = SplitReply(reply, kSeparator, 4);
    int32_t code;
    if (parts.size() == 4 && ParseWholeNumber(parts[1], code))
    {
        errorCode = code;
        errorPath = parts[2];
        errorMessage = parts[3];
        return;
    }
    errorCode = kUnreadableError;
    errorMessage = reply;
    errorPath.clear();
}

void PlatformPatcher::CallbackFinished(const std::string& reply)
{
    if (IsCurrent(reply))
        isDone = true;
}

void PlatformPatcher::CallbackCanceled(const std::string& reply)
{
    if (IsCurrent(reply))
        errorCode = kCanceledError;
}

void PlatformPatcher::SetError(int32_t code, const std::string& path, const std::string& message)
{
    errorCode = code;
    errorPath = path;
    errorMessage = message;
}

bool PatchRecords::Load(IPatchRecordStore& store, const std::string& name, PatchRecord& out, ErrorLog log)
{
    if (!store.HasKey(name))
        return false;
    const std::string value = store.GetString(name);
    // The fields are name, marker, checksum and size, so the numbers sit at 2 and 3; fields after
    // these are ignored. Too few fields fail silently, while unreadable numbers are logged.
    auto parts = SplitReply(value, ';', 1000);
    if (parts.size() < 4)
        return false;
    PatchRecord record;
    record.name = parts[0];
    if (!ParseWholeNumber(parts[2], record.crc) || !ParseWholeNumber(parts[3], record.size))
    {
        if (log)
            log("Unreadable patch record '" + name + "': '" + value + "'");
        return false;
    }
    // The result is filled in a local first, so out keeps its old value whenever this returns
    // false.
    out = record;
    return true;
}

void PatchRecords::Save(IPatchRecordStore& store, const PatchRecord& entry)
{
    // The name is both the store key and the first field. It must not contain ';', which would
    // shift the numbers Load reads.
    store.SetString(entry.name, entry.name + ";" + kMarker + ";" + std::to_string(entry.crc) + ";" +
                                    std::to_string(entry.size));
    store.Save();
}

// Zero stands for no entry and for an unreadable one alike; only the second is logged.
int64_t PatchRecords::GetStoredSize(IPatchRecordStore& store, const std::string& folder, ErrorLog log)
{
    if (!store.HasKey(folder))
        return 0;
    const std::string value = store.GetString(folder);
    int64_t size;
    if (!ParseWholeNumber(value, size))
    {
        if (log)
            log("Unreadable folder size '" + folder + "': '" + value + "'");
        return 0;
    }
    return size;
}

void PatchRecords::SetStoredSize(IPatchRecordStore& store, const std::string& key, int64_t size, bool save)
{
    store.SetString(key, std::to_string(size));
    if (save)
        store.Save();
}

void PatchRecords::SaveSizes(IPatchRecordStore& store, const std::map<std::string, int64_t>& sizes)
{
    for (const auto& [folder, size] : sizes)
        SetStoredSize(store, folder, size, false);
    // The sizes are set with saving turned off and written out once here, instead of once per
    // folder.
    store.Save();
}
} // namespace zz::game
