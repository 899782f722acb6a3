/*
 * Answers the web client's questions from the launch context, the engine's system information and
 * the game settings, and passes the account data it receives on to those settings.
 * InstallGameWebServices has to run before the client makes requests that should carry these
 * values.
 */
#include "game/flow/root/WebServices.h"

#include "engine-api/SystemInfo.h"
#include "game/data/LaunchConfig.h"
#include "game/data/TextUtf.h"
#include "game/services/GameSettings.h"
#include "game/services/LaunchContext.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
Text GameApiServices::LaunchKindName()
{
    LaunchContext* context = LaunchConfig::get_LaunchContext();
    // A context that exists but has not finished loading is treated like a missing one, so its
    // kind name is not read early.
    if (context == nullptr || !context->isLoaded)
        return DefaultApiServices::LaunchKindName();
    return FromUtf8(context->GetKindName());
}

bool GameApiServices::AltMode()
{
    return LaunchConfig::get_AltMode();
}

std::string GameEndpointServices::VersionText()
{
    // Without a config text the version reads "0", not an empty string.
    return LaunchContext::s_ConfigText.value_or("0");
}

std::string GameEndpointServices::DeviceModel()
{
    return lookup_detail::Utf8(ZazavEngine::SystemInfo::get_deviceModel());
}

int32_t GameEndpointServices::DeviceType()
{
    return ZazavEngine::SystemInfo::get_deviceType();
}

std::string GameEndpointServices::OperatingSystem()
{
    return lookup_detail::Utf8(ZazavEngine::SystemInfo::get_operatingSystem());
}

int32_t GameEndpointServices::SystemMemorySize()
{
    return ZazavEngine::SystemInfo::get_systemMemorySize();
}

std::string GameEndpointServices::StoredAccountId()
{
    return GameSettings::get_Instance()->get_accountId();
}

void GameEndpointServices::SetAccountId(const std::string& id)
{
    GameSettings::get_Instance()->SetAccountId(id.c_str());
}

void GameEndpointServices::SetPassword(const std::string& password)
{
    GameSettings::get_Instance()->SetPassword(password.c_str());
}

void GameEndpointServices::OpenAccountChoice(const JsonObjectRef&, const std::string&, const std::string&,
                                             const std::string&, const std::string&, const std::string&,
                                             ApiCall::ResponseCallback callback)
{
    WebLogWarning(kNoAccountChoice);
    // The callback is still called, with -3 and no response object, so a caller waiting for the
    // choice is not left hanging.
    if (callback)
        callback(-3, nullptr);
}

void InstallGameWebServices()
{
    // Function statics live until the program ends, so the pointers handed over outlast this call,
    // and a repeated install passes the same two objects.
    static GameApiServices api;
    static GameEndpointServices endpoints;
    ApiCall::SetServices(&api);
    SetEndpointServices(&endpoints);
}
} // namespace zz::game
