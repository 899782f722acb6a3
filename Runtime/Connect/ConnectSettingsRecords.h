#pragma once

// The per-service records of the online-services settings (crash reporting,
// purchasing, analytics, ads), the crash report payload the crash reporter
// sends, and the lookup of an analytics user id earlier versions left in a
// file.

#include <cstdint>
#include <string>

class ZazavConnectSettings;

class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    virtual ~BaseConnectSettings() = default;
    virtual void SetOwner(ZazavConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() {}
    virtual void OnManagerDestroyed() {}

    ZazavConnectSettings* GetOwner() const { return m_Owner; }

    bool m_Enabled = false;

private:
    ZazavConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_EventUrl, "m_EventUrl");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
    // The event address stays.
    void Reset() override { m_Enabled = false; }

    std::string m_EventUrl;
};

class ZazavPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "ZazavPurchasingSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
    }
    void Reset() override
    {
        m_Enabled = false;
        m_TestMode = false;
    }

    bool m_TestMode = false;
};

class ZazavAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "ZazavAnalyticsSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
        transfer.Align();
    }
    // The test addresses stay.
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

class ZazavAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "ZazavAdsSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
        transfer.Transfer(m_IosGameId, "m_IosGameId");
        transfer.Transfer(m_AndroidGameId, "m_AndroidGameId");
    }
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
        m_EnabledPlatforms = 0xFFFFFFFFu;
        m_IosGameId.clear();
        m_AndroidGameId.clear();
    }

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    uint32_t m_EnabledPlatforms = 0xFFFFFFFFu;
    std::string m_IosGameId;
    std::string m_AndroidGameId;
};

// Null unless the settings manager (slot 22) exists.
CrashReportingSettings* GetCrashReportingSettings();
ZazavAdsSettings* GetZazavAdsSettings();

// What the device and player report into a crash report; installed by the
// player (the player settings' version, the device's descriptions).
struct CrashReportEnvironment
{
    std::string version;
    std::string os;
    std::string cpu;
    std::string gfx;
};
typedef CrashReportEnvironment (*CrashReportEnvironmentSource)();
void SetCrashReportEnvironmentSource(CrashReportEnvironmentSource source);

class CrashReportPayload
{
public:
    static constexpr size_t kMaxMessageBytes = 255;
    static constexpr size_t kMaxStackTraceBytes = 65535;
    static constexpr size_t kFingerprintMessageBytes = 255;
    static constexpr size_t kFingerprintStackBytes = 4096;

    // The message is cut to 255 bytes, at the last whole UTF-8 character;
    // the stack trace to 65,535 bytes.
    CrashReportPayload(const std::string& projectId, const std::string& message, const std::string& stackTrace);

    // Compact JSON: "project_id", "message", "stack_trace", "version",
    // "os", "cpu", "gfx", "counter", in that order.
    std::string ToJson() const;

    struct Key
    {
        uint64_t message;
        uint64_t stack;
        bool operator<(const Key& other) const
        {
            return message != other.message ? message < other.message : stack < other.stack;
        }
        bool operator==(const Key& other) const { return message == other.message && stack == other.stack; }
    };
    // The first halves of the 128-bit SpookyHash of the first 255 bytes of
    // the message and the first 4096 of the stack trace.
    static Key Fingerprint(const std::string& message, const std::string& stackTrace);
    static Key Fingerprint(const char* message, size_t messageLength, const char* stackTrace, size_t stackLength);

    std::string projectId;
    std::string message;
    std::string stackTrace;
    std::string version;
    std::string os;
    std::string cpu;
    std::string gfx;
    uint32_t counter = 1;
};

// The "userid" member of the values file of earlier versions, under
// <documents>/Zazav/<project>/Analytics, else .../Cloud/Analytics; empty
// when none is found.
std::string ReadOldAnalyticsUserId();
