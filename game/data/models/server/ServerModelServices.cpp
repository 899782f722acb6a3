/*
 * Forwards what the server-data models need to the game's managers, and turns text and numbers
 * into the forms each side expects. Models reach it through ServerModels(), which returns the
 * installed replacement or else the static default, so one call to SetServerModelServices
 * redirects them together. The free functions beside the class read JSON values leniently and are
 * shared by the models' constructors. Model code holds UTF-8 text, while the JSON and localization
 * tables take UTF-16 and the preferences take script strings, so conversions happen at this
 * border.
 */
#include "game/data/models/server/ServerModelServices.h"

#include <climits>
#include <cstdlib>

#include "engine-api/PlayerPrefs.h"
#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/flow/ContextInfo.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/WebSocketConnection.h"
#include "game/services/GameSettings.h"

namespace zz::game::models
{
namespace
{
ServerModelServices s_Default;
// Not owned. Whoever installs a replacement keeps it alive until another is set or null restores
// the default.
ServerModelServices* s_Services = nullptr;

// Copies a script string into UTF-8; a null string gives an empty text.
std::string Utf8Of(script::String* s)
{
    if (s == nullptr)
        return "";
    char* utf8 = script::StringToCString(s);
    std::string text = utf8 ? utf8 : "";
    // The C string is a heap buffer handed to the caller, so it is freed here, after the copy into
    // text. Freeing null is harmless.
    std::free(utf8);
    return text;
}
} // namespace

const char* JsonKindName(JsonKind kind)
{
    switch (kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Boolean: return "boolean";
    case JsonKind::Int32: return "int32";
    case JsonKind::Int64: return "int64";
    case JsonKind::Float: return "float";
    case JsonKind::Double: return "double";
    case JsonKind::String: return "string";
    case JsonKind::Array: return "array";
    case JsonKind::Object: return "object";
    }
    // Reached only by a value outside the listed kinds, so a warning text still gets a printable
    // name.
    return "?";
}

std::string ReadText(const JsonObject* d, JsonKey key, const std::string& defaultValue)
{
    // GetString works on UTF-16, so the default is converted on the way in and the result on the
    // way out.
    return ToUtf8(JsonDict::GetString(d, key, FromUtf8(defaultValue)));
}

// Compares against A to Z instead of using the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged: "FiXed" becomes "fixed", while an accented capital stays as it is.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Handles a 64-bit float here and leaves each other kind, a missing key and a null object to
// JsonDict::GetIntFlexible.
int32_t ReadIntFlexible(const JsonObject* d, JsonKey key, int32_t defaultValue)
{
    const JsonValue* v = d ? d->Find(key) : nullptr;
    if (v != nullptr && v->Kind() == JsonKind::Double) {
        double f = v->AsDouble();
        // Casting a float outside the int32 range is undefined, so the range is tested first. The
        // bounds are exclusive and one step wide because the cast drops the fraction: 2147483647.9
        // still fits and gives 2147483647, and -3.9 gives -3. A value such as 3e9, or NaN, which
        // fails both comparisons, gives INT32_MIN and not defaultValue.
        return f > -2147483649.0 && f < 2147483648.0 ? static_cast<int32_t>(f) : INT32_MIN;
    }
    return JsonDict::GetIntFlexible(d, key, defaultValue);
}

// A null source leaves Number at 0 and Rewards default-constructed, so code that uses Rewards has
// to allow for that.
TaskReward::TaskReward(const JsonObject* rewards)
{
    if (rewards == nullptr)
        return;
    Number = ReadIntFlexible(rewards, kNumberKey, 0);
    // The entries go into a new object, the number entry included, so later Set calls on Rewards
    // do not alter the dictionary it was read from.
    Rewards = JsonObject::Make();
    for (const auto& [key, value] : rewards->Entries())
        Rewards->Set(key.c_str(), value);
}

void SetServerModelServices(ServerModelServices* services) { s_Services = services; }
// Looked up on each call, so a replacement takes effect at once. Holding on to the reference
// across SetServerModelServices would keep using the earlier object.
ServerModelServices& ServerModels() { return s_Services ? *s_Services : s_Default; }

int64_t ServerModelServices::ServerNow() { return GameTime::GetServerClock().Now(); }
void ServerModelServices::SetServerClock(int64_t seconds) { GameTime::GetServerClock().Set(seconds); }

void ServerModelServices::PostEvent(int32_t id, const std::vector<EventArg>& args)
{
    // Events without arguments use the bus's own empty array instead of allocating one for each
    // post.
    if (args.empty()) {
        EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
        return;
    }
    // Array positions follow the order of args, so handlers find each argument at the index the
    // sender gave it.
    auto boxed = script::ArrayOf<script::Object*>::New(static_cast<int32_t>(args.size()));
    for (size_t i = 0; i < args.size(); ++i) {
        if (const int32_t* n = std::get_if<int32_t>(&args[i])) {
            // Box takes the address of the value, and get_if gives a pointer to const, hence the
            // local copy.
            int32_t v = *n;
            boxed[static_cast<int32_t>(i)] = script::Box(script::ClassOf<int32_t>(), &v);
        } else if (const std::string* s = std::get_if<std::string>(&args[i])) {
            boxed[static_cast<int32_t>(i)] = reinterpret_cast<script::Object*>(script::StringNew(s->c_str()));
        }
    }
    EventBus::get_Instance()->Post(id, boxed);
}

// The three lock calls pass the same kind and a null second argument, so a release matches its
// acquire. A false result means the lock was not obtained, and the caller must not release it.
bool ServerModelServices::AcquireLock(int32_t kind) { return LockRegistry::Acquire(static_cast<LockKind>(kind), nullptr); }
void ServerModelServices::ReleaseLock(int32_t kind) { LockRegistry::Release(static_cast<LockKind>(kind), nullptr); }
bool ServerModelServices::IsLocked(int32_t kind) { return LockRegistry::IsLocked(static_cast<LockKind>(kind), nullptr); }

void ServerModelServices::ScheduleAt(int32_t slot, int64_t due, std::function<void()> callback)
{
    // Without a GameMain the callback is dropped and no timer is set; the caller is not told.
    if (GameMain* main = GameMain::get_Instance())
        main->ScheduleAtServerTime(slot, due, std::move(callback));
}

void ServerModelServices::LogWarning(const std::string& text) { GameDebug::LogWarning(text.c_str()); }

int32_t ServerModelServices::IntConstant(const char* key, int32_t defaultValue)
{
    return DataTableManager::get_Instance()->GetIntConstant(key, defaultValue);
}

std::string ServerModelServices::GetPrefString(const std::string& key, const std::string& defaultValue)
{
    return Utf8Of(ZazavEngine::PlayerPrefs::GetString(script::StringNew(key.c_str()),
                                                      script::StringNew(defaultValue.c_str())));
}
void ServerModelServices::SetPrefString(const std::string& key, const std::string& value)
{
    ZazavEngine::PlayerPrefs::SetString(script::StringNew(key.c_str()), script::StringNew(value.c_str()));
}
int32_t ServerModelServices::GetPrefInt(const std::string& key, int32_t defaultValue)
{
    return ZazavEngine::PlayerPrefs::GetInt(script::StringNew(key.c_str()), defaultValue);
}
void ServerModelServices::SetPrefInt(const std::string& key, int32_t value)
{
    ZazavEngine::PlayerPrefs::SetInt(script::StringNew(key.c_str()), value);
}
// SetPrefString and SetPrefInt do not call this themselves, so several changes can be made before
// one save.
void ServerModelServices::SavePrefs() { ZazavEngine::PlayerPrefs::Save(); }

std::string ServerModelServices::PlayerId()
{
    SessionManager* session = SessionManager::InstanceIfExists();
    // With no session the id is an empty string, so callers that build keys or events from it need
    // no null check.
    return session ? session->GetPlayerId() : std::string();
}
std::string ServerModelServices::RegionCode() { return ""; }
std::string ServerModelServices::LanguageName()
{
    return ToUtf8(LocalizationTable::LanguageName(static_cast<int32_t>(GameSettings::get_Instance()->get_language())));
}
std::string ServerModelServices::FallbackLanguageName() { return ToUtf8(LocalizationTable::LanguageName(0)); }
std::string ServerModelServices::LaunchKindName() { return ToUtf8(ApiCall::Services().LaunchKindName()); }
int64_t ServerModelServices::CurrentContextId() { return ContextInfo::Main().PrimaryId(); }
int64_t ServerModelServices::SecondBalance() { return SessionManager::GetSubModelA().GetSecondBalance(); }
bool ServerModelServices::IsFeedNoticeOn() { return false; }
bool ServerModelServices::IsWebSocketOpen()
{
    WebSocketConnection* connection = WebSocketConnection::Instance();
    // No connection object counts as closed.
    return connection != nullptr && connection->IsOpen();
}
void ServerModelServices::ParseMatchServerData(const JsonObjectRef& player)
{
    SessionManager::GetSubModelB().Parse(player.get(), true);
}
void ServerModelServices::ApplyServerUpdate(const JsonObjectRef& player)
{
    // A null reference is skipped, so a caller can hand on whatever it found in a response. The
    // wallet and profile updates below follow the same rule.
    if (player)
        GetSessionManager()->ApplyServerUpdate(player.get());
}
void ServerModelServices::ApplyWalletUpdate(const JsonObjectRef& data)
{
    if (data)
        GetSessionManager()->ParseWallet(data.get());
}
void ServerModelServices::ApplyProfileUpdate(const JsonObjectRef& data)
{
    if (data)
        GetSessionManager()->ParseProfile(data.get());
}
void ServerModelServices::SetCharacterAmount(int32_t characterIndex, int32_t amount)
{
    // An index outside 0 to kCharacterCount - 1 is ignored without a warning, since it comes from
    // data and would address no character.
    if (characterIndex >= 0 && characterIndex < SessionManager::kCharacterCount)
        GetSessionManager()->SetCharacterPieces(characterIndex, amount);
}
std::string ServerModelServices::Localize(const std::string& key)
{
    return ToUtf8(LocalizationTable::get_Instance()->Get(FromUtf8(key)));
}
std::string ServerModelServices::Format(const std::string& key,
                                        const std::vector<std::pair<std::string, std::string>>& args)
{
    // An empty key gives an empty text without a table lookup.
    if (key.empty())
        return "";
    std::string text = Localize(key);
    // Arguments are applied one after another to the same text, so a value that contains a later
    // argument's mark is itself replaced. Marks without a matching argument stay in the text.
    for (const auto& [name, value] : args) {
        const std::string mark = "{" + name + "}";
        // The search resumes after the inserted value, so a value holding its own mark cannot loop
        // forever. With n = 3, "{n} of {n}" becomes "3 of {n}", the search goes on from position
        // 1, and the result is "3 of 3".
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}
std::string ServerModelServices::RequirementName(int32_t position)
{
    return std::to_string(position);
}
void ServerModelServices::Track(int32_t, const std::string&, const AnalyticsProperties&) {}
MenuPanelController* ServerModelServices::GetMenuPanelController() { return nullptr; }
void RefreshMenuCounters()
{
    // Fetched on each call and not cached, because the controller is null while there is no menu.
    if (MenuPanelController* menu = ServerModels().GetMenuPanelController())
        menu->RefreshCounters();
}
void ServerModelServices::OpenRewardScreen(int32_t) {}
void ServerModelServices::ShowRewards(const RewardBundle&) {}
void ServerModelServices::DismissRewardScreen() {}

} // namespace zz::game::models
