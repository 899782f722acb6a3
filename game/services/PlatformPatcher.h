#pragma once

// The script side of the native patch downloader: starts one request at a
// time through a backend and reads the plug-in's text replies
// ("id:progress", "id:code:path:message", "id"). Replies of any request but
// the one started last are ignored. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zz::game
{
class PlatformPatcher;

class IPatchBackend
{
public:
    virtual ~IPatchBackend() = default;
    virtual bool Start(PlatformPatcher& patcher, const std::string& url, const std::string& path, int32_t crc,
                       int32_t requestId) = 0;
    virtual void Cancel(int32_t requestId) = 0;
    virtual void Release() = 0;
};

// The native plug-in's entry points; without them linked a start answers
// false and the patcher reports error 13.
class IosPatchBackend final : public IPatchBackend
{
public:
    bool Start(PlatformPatcher& patcher, const std::string& url, const std::string& path, int32_t crc,
               int32_t requestId) override;
    void Cancel(int32_t requestId) override;
    void Release() override {}
};

class PlatformPatcher
{
public:
    static constexpr const char* kObjectName = "PlatformPatcher";
    static constexpr char kSeparator = ':';
    static constexpr int32_t kUnreadableError = 13;
    static constexpr int32_t kCanceledError = 16;

    explicit PlatformPatcher(std::unique_ptr<IPatchBackend> backend);
    ~PlatformPatcher();
    PlatformPatcher(const PlatformPatcher&) = delete;
    PlatformPatcher& operator=(const PlatformPatcher&) = delete;
    static std::unique_ptr<PlatformPatcher> Create();
    // The patcher that started the last request: the plug-in's messages to
    // the "PlatformPatcher" object reach it (none once it is gone).
    static PlatformPatcher* Active() { return active; }

    void StartDownload(const std::string& url, const std::string& path, int32_t crc);
    void Cancel();
    void Close();

    void CallbackProgress(const std::string& reply);
    void CallbackError(const std::string& reply);
    void CallbackFinished(const std::string& reply);
    void CallbackCanceled(const std::string& reply);

    bool HasError() const { return errorCode != 0; }
    void SetProgress(float value) { progress = value; }
    void SetError(int32_t code, const std::string& path, const std::string& message);

    float progress = 0;
    std::string errorMessage;
    std::string errorPath;
    int32_t errorCode = 0;
    bool isDone = false;
    int32_t requestId = 0;
    std::unique_ptr<IPatchBackend> backend;

    static int32_t lastRequestId;

private:
    static bool IsCurrent(const std::string& reply);
    static inline PlatformPatcher* active = nullptr;
};

// Installed-content records: per entry "name;marker;crc;size", per install
// folder its measured byte size. The store is the preference store.
class IPatchRecordStore
{
public:
    virtual ~IPatchRecordStore() = default;
    virtual bool HasKey(const std::string& key) = 0;
    virtual std::string GetString(const std::string& key) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void Save() = 0;
};

struct PatchRecord
{
    std::string name;
    int32_t crc = 0;
    int64_t size = 0;
    bool operator==(const PatchRecord& o) const { return crc == o.crc && size == o.size; }
};

struct PatchRecords
{
    static constexpr const char* kMarker = "patch";
    // Errors (unreadable records) go here; null drops them.
    using ErrorLog = void (*)(const std::string& message);

    static bool Load(IPatchRecordStore& store, const std::string& name, PatchRecord& out, ErrorLog log = nullptr);
    static void Save(IPatchRecordStore& store, const PatchRecord& entry);
    static int64_t GetStoredSize(IPatchRecordStore& store, const std::string& folder, ErrorLog log = nullptr);
    static void SetStoredSize(IPatchRecordStore& store, const std::string& key, int64_t size, bool save);
    // Every folder's size, then one save.
    static void SaveSizes(IPatchRecordStore& store, const std::map<std::string, int64_t>& sizes);
};
} // namespace zz::game
