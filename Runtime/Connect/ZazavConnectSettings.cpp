/*
 * Ties the settings records of the separate services to one global manager: construction registers
 * them in a list, reset and destruction walk that list, and the free functions hand out pointers
 * to single records.
 */
#include "Runtime/Connect/ZazavConnectSettings.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

ZazavConnectSettings::ZazavConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    RegisterSettingsRecord(&m_CrashReportingSettings);
    RegisterSettingsRecord(&m_ZazavPurchasingSettings);
    RegisterSettingsRecord(&m_ZazavAnalyticsSettings);
    RegisterSettingsRecord(&m_ZazavAdsSettings);
}

ZazavConnectSettings::~ZazavConnectSettings()
{
    // Runs before the members are destroyed, so each record is still whole when it is told that
    // its manager is going.
    for (BaseConnectSettings* record : m_Records)
        record->OnManagerDestroyed();
}

IMPLEMENT_OBJECT_SERIALIZE(ZazavConnectSettings)

void ZazavConnectSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Enabled = false;
    m_TestMode = false;
    for (BaseConnectSettings* record : m_Records)
        record->Reset();
}

void ZazavConnectSettings::RegisterSettingsRecord(BaseConnectSettings* record)
{
    // The list holds plain pointers and frees nothing; a record has to live as long as the
    // manager.
    m_Records.push_back(record);
    record->SetOwner(this);
}

void ZazavConnectSettings::RegisterClass()
{
    RegisterObjectClass<ZazavConnectSettings, GlobalGameManager>("ZazavConnectSettings", "", 310, false);
}

ZazavConnectSettings* GetZazavConnectSettingsIfExists()
{
    GameManager* m = GetManagerIfExists(kManagerZazavConnectSettings);
    // The type check guards the static_cast, so a different object in the slot gives null.
    return m != nullptr && m->Is<ZazavConnectSettings>() ? static_cast<ZazavConnectSettings*>(m) : nullptr;
}

CrashReportingSettings* GetCrashReportingSettings()
{
    // The result points into the manager, so it must not be kept beyond the manager's life.
    ZazavConnectSettings* s = GetZazavConnectSettingsIfExists();
    return s != nullptr ? &s->m_CrashReportingSettings : nullptr;
}

ZazavAdsSettings* GetZazavAdsSettings()
{
    ZazavConnectSettings* s = GetZazavConnectSettingsIfExists();
    return s != nullptr ? &s->m_ZazavAdsSettings : nullptr;
}
