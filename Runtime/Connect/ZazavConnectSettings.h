#pragma once

// ZazavConnectSettings (global game manager, manager-context slot 22,
// persistent type id 310): the build's settings of the connected services,
// a test mode with its own event and configuration addresses, and one record
// each for crash reporting, purchasing, analytics and ads.

#include <string>
#include <vector>

#include "Runtime/Connect/ConnectSettingsRecords.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class ZazavConnectSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ZazavConnectSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ZazavConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ZazavConnectSettings() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CheckConsistency() override {}
    // The flags go, the addresses stay; every record resets.
    void Reset() override;

    void RegisterSettingsRecord(BaseConnectSettings* record);
    const std::vector<BaseConnectSettings*>& GetRecords() const { return m_Records; }

    CrashReportingSettings m_CrashReportingSettings;
    ZazavPurchasingSettings m_ZazavPurchasingSettings;
    ZazavAnalyticsSettings m_ZazavAnalyticsSettings;
    ZazavAdsSettings m_ZazavAdsSettings;
    // Filled at run time, never written.
    std::string m_CloudUserId;
    bool m_Enabled = false;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;

private:
    std::vector<BaseConnectSettings*> m_Records;
};

// Null unless slot 22 holds the manager.
ZazavConnectSettings* GetZazavConnectSettingsIfExists();

template <class TransferFunction> void ZazavConnectSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_ZazavPurchasingSettings, "ZazavPurchasingSettings");
    transfer.Transfer(m_ZazavAnalyticsSettings, "ZazavAnalyticsSettings");
    transfer.Transfer(m_ZazavAdsSettings, "ZazavAdsSettings");
}
