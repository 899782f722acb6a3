/*
 * Fills in the online settings of the sample's managers, deriving each service address from one
 * base URL. Registration of the classes comes first; the configure function is then called per
 * manager slot and acts on just two of them, leaving the others as they were.
 */
#include "tools/sample-data/SampleOnline.h"

#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/CrashReporting/CrashReportManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"

const char kSampleCloudProjectId[] = "zazav-sample-project";

namespace
{
// Joins with one slash whether or not the base ends in one: "base" and "base/" both give
// "base/config". Only the last character is checked, and an empty base gives "/config".
std::string Under(const std::string& base, const char* path)
{
    return !base.empty() && base.back() == '/' ? base + path : base + "/" + path;
}
} // namespace

void RegisterSampleOnlineClasses()
{
    ZazavConnectSettings::RegisterClass();
    CrashReportManager::RegisterClass();
    CloudWebServicesManager::RegisterClass();
}

// The slot number alone decides the type `manager` is cast to, with no check, so slot and object
// must belong together.
void ConfigureSampleOnlineManager(int slot, Object& manager, const std::string& onlineURL)
{
    if (slot == kManagerPlayerSettings)
        static_cast<PlayerSettings&>(manager).cloudProjectId = CoreString(kSampleCloudProjectId);
    // Player settings leave here too, their one field being set above.
    if (slot != kManagerZazavConnectSettings)
        return;
    ZazavConnectSettings& settings = static_cast<ZazavConnectSettings&>(manager);
    settings.m_Enabled = true;
    settings.m_TestMode = true;
    settings.m_TestEventUrl = Under(onlineURL, "v1/events");
    settings.m_TestConfigUrl = Under(onlineURL, "config");
    settings.m_CrashReportingSettings.m_Enabled = true;
    // Reports go to <event address>/<project id>.
    settings.m_CrashReportingSettings.m_EventUrl = Under(onlineURL, "crash");
}
