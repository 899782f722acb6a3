#include "Runtime/CrashReporting/CrashReportManager.h"

#include "Runtime/Connect/ZazavConnectService.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

CrashReportManager::CrashReportManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    GetSessionStateCallbacks().Register(&SessionCallback);
}

CrashReportManager::~CrashReportManager()
{
    if (GetSessionStateCallbacks().IsRegistered(&SessionCallback))
        GetSessionStateCallbacks().Unregister(&SessionCallback);
    DestroyReporter();
}

IMPLEMENT_OBJECT_SERIALIZE(CrashReportManager)

void CrashReportManager::RegisterClass()
{
    RegisterObjectClass<CrashReportManager, GlobalGameManager>("CrashReportManager", "", 304, false);
}

void CrashReportManager::SessionCallback(int32_t state, uint64_t, uint64_t)
{
    if (CrashReportManager* manager = GetCrashReportManagerIfExists())
        manager->OnSessionState(state);
}

void CrashReportManager::OnSessionState(int32_t state)
{
    switch (state)
    {
    case kSessionNone: DestroyReporter(); break;
    case kSessionStarted:
    {
        const PlayerSettings* player = GetPlayerSettingsIfExists();
        const CrashReportingSettings* settings = GetCrashReportingSettings();
        if (player == nullptr || player->cloudProjectId.empty() || settings == nullptr || !settings->m_Enabled)
            break;
        if (m_Reporter == nullptr)
            m_Reporter = new CrashReporter(settings->m_EventUrl, player->cloudProjectId.c_str());
        break;
    }
    case kSessionPaused:
        if (m_Reporter != nullptr)
            m_Reporter->Flush();
        break;
    default: break;
    }
}

void CrashReportManager::DestroyReporter()
{
    delete m_Reporter;
    m_Reporter = nullptr;
}

CrashReportManager* GetCrashReportManagerIfExists()
{
    GameManager* m = GetManagerIfExists(kManagerCrashReportManager);
    return m != nullptr && m->Is<CrashReportManager>() ? static_cast<CrashReportManager*>(m) : nullptr;
}
