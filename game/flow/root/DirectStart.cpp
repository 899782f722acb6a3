#include "game/flow/root/DirectStart.h"

#include "engine-api/SystemInfo.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "game/data/JsonDict.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/GameDebug.h"
#include "game/flow/TableAccess.h"
#include "game/flow/root/GameRoot.h"
#include "game/flow/root/RunSwitches.h"
#include "game/flow/session/SessionManager.h"
#include "game/services/GameSettings.h"
#include "game/services/LaunchContext.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
std::string DirectStartServices::ServerAddress()
{
    if (const std::string& server = RunSwitches::Get().server; !server.empty())
        return server;
    LaunchContext* context = AppServices::GetLaunchContext();
    return context != nullptr ? context->get_serverUrl() : std::string();
}

std::string DirectStartServices::AccountId()
{
    return GameSettings::get_Instance()->get_accountId();
}

std::string DirectStartServices::Password()
{
    return GameSettings::get_Instance()->get_password();
}

std::string DirectStartServices::LoginAccountId()
{
    return GameSettings::get_Instance()->get_loginAccountId();
}

std::string DirectStartServices::LoginPassword()
{
    return GameSettings::get_Instance()->get_loginPassword();
}

std::string DirectStartServices::DeviceId()
{
    return lookup_detail::Utf8(ZazavEngine::SystemInfo::get_deviceUniqueIdentifier());
}

void DirectStartServices::SetServerClock(int64_t seconds)
{
    if (seconds > 0)
        GameTime::GetServerClock().Set(seconds);
}

void DirectStartServices::LoadPlayerData(const JsonObjectRef& data)
{
    hasEntry = false;
    // A malformed answer names no entry: the start stays idle.
    try
    {
        ReadEntry(data);
    }
    catch (...)
    {
        hasEntry = false;
    }
    // The player model reads the same start data, field by field. A field it
    // cannot read ends the start here: a half-read profile (guided progress
    // 0, an unlimited round) must not reach a battle. The error goes on to
    // the reply's caller, which logs it; the game's line says why it idles.
    if (data)
    {
        try
        {
            SessionManager::get_Instance()->ParseProfile(data.get());
        }
        catch (const std::exception& e)
        {
            Refuse(e.what());
            throw;
        }
        catch (const script::ManagedException& e)
        {
            Refuse(e.object != nullptr ? lookup_detail::Utf8(script::ExceptionGetMessage(e.object))
                                       : std::string("a managed exception"));
            throw;
        }
    }
    // What a headless replay of this start needs, when the run asks for it.
    if (hasEntry)
        RunSwitches::Get().WriteStartFile(entryIds, data);
}

void DirectStartServices::Refuse(const std::string& reason)
{
    hasEntry = false;
    GameDebug::LogWarning((std::string(GameRoot::kBattleFailedWarning) + kProfileReason + reason).c_str());
}

void DirectStartServices::ReadEntry(const JsonObjectRef& data)
{
    const int32_t current = JsonDict::GetInt(data, u"currentEntry", -1);
    const JsonArrayRef& entries = JsonDict::GetList(data, u"entries");
    if (current < 0 || !entries || current >= static_cast<int32_t>(entries->Count()))
        return;
    const JsonObjectRef& entry = JsonDict::GetDictAt(entries.get(), current);
    const JsonArrayRef& ids = JsonDict::GetList(entry, u"ids");
    if (!ids || ids->Count() < 3)
        return;
    for (int32_t i = 0; i < 3; ++i)
        entryIds[i] = JsonDict::GetIntAt(ids.get(), i);
    hasEntry = true;
}

void DirectStartServices::PostEvent(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}

bool DirectStartServices::GetCurrentEntry(std::array<int32_t, 3>& ids) const
{
    if (hasEntry)
        ids = entryIds;
    return hasEntry;
}
} // namespace zz::game
