/*
 * Builds and updates a player's model from server answers. ParseProfile is the main path: it reads
 * identity, level, amounts and bonuses through a PlayerSummary pre-filled from the model, copies
 * them in, then hands the answer on to the wallet, character, entry, selection, value, account,
 * step and statistics parses. The order of these stages matters, because some read what an earlier
 * one left behind. The singleton pointer and the installed services are shared by every model, and
 * the services supply the context ids that decide whether a bonus counts.
 */
#include "game/flow/session/SessionManager.h"

#include <charconv>

#include "engine-api/PlayerPrefs.h"
#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/CharacterData.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/TextWriter.h"

namespace zz::game
{
namespace
{
SessionManagerServices s_DefaultServices;
// Kept non-null by SetServices, so Services() can dereference it unchecked. The pointer is not
// owned: an installed object must outlive its use here.
SessionManagerServices* s_Services = &s_DefaultServices;

std::string Utf8(const Text& t)
{
    return ToUtf8(t);
}

Text U16(const std::string& s)
{
    return FromUtf8(s);
}

// A short array or an element that is no integer gives the fallback instead of an error; a 64-bit
// element is narrowed to 32 bits.
int32_t IntAt(const JsonArray& a, size_t i, int32_t fallback)
{
    if (i >= a.Count())
        return fallback;
    const JsonValue& v = a[i];
    if (v.Kind() == JsonKind::Int32)
        return v.AsInt32();
    if (v.Kind() == JsonKind::Int64)
        return static_cast<int32_t>(v.AsInt64());
    return fallback;
}

void Warn(const std::string& text)
{
    GameDebug::LogWarning(text.c_str());
}
} // namespace

void ServerModel::Parse(const JsonObject* dictionary)
{
    if (dictionary == nullptr)
        return;
    id = Utf8(JsonDict::GetString(dictionary, kIdKey, U16(id)));
    state = JsonDict::GetInt(dictionary, kStateKey, state);
    text = Utf8(JsonDict::GetString(dictionary, kTextKey, U16(text)));
    number = JsonDict::GetInt(dictionary, kNumberKey, number);
    value = JsonDict::GetInt(dictionary, kValueKey, value);
}

void PlayerSummary::Parse(const JsonObject* response)
{
    using K = SessionManager;
    playerId = Utf8(JsonDict::GetString(response, K::kPlayerIdKey, U16(playerId)));
    playerName = Utf8(JsonDict::GetString(response, K::kPlayerNameKey, U16(playerName)));
    // Falls back to the player id just read, not to an older altId, so it has to follow the
    // playerId read.
    altId = Utf8(JsonDict::GetString(response, K::kAltIdKey, U16(playerId)));
    const JsonObject* profile = ObjectOrNull(response, K::kProfileKey);
    if (profile == nullptr)
        return;
    valueA = JsonDict::GetInt(profile, K::kValueAKey, valueA);
    level = JsonDict::GetInt(profile, K::kLevelKey, level);
    baseAmount = JsonDict::GetInt(profile, K::kBaseAmountKey, baseAmount);
    const JsonObject* bonus = ObjectOrNull(profile, K::kBonusKey);
    const JsonObject* first = ObjectOrNull(bonus, K::kBonusPrimaryKey);
    const JsonObject* second = ObjectOrNull(bonus, K::kBonusSecondaryKey);
    // Unlike the fields above, a bonus missing from a present profile is cleared to 0 rather than
    // kept.
    markerA = first ? JsonDict::GetLong(first, K::kMarkerKey, 0) : 0;
    bonusA = first ? JsonDict::GetInt(first, K::kAmountKey, 0) : 0;
    markerB = second ? JsonDict::GetLong(second, K::kMarkerKey, 0) : 0;
    bonusB = second ? JsonDict::GetInt(second, K::kAmountKey, 0) : 0;
}

PlayerSummary ProfileReader::Read(const SessionManager& model, const JsonObject* response)
{
    PlayerSummary summary;
    summary.playerId = model.GetPlayerId();
    summary.playerName = model.GetPlayerName();
    summary.valueA = model.GetValueA();
    summary.level = model.GetLevel();
    // The effective amount stands in as the base because the summary's bonuses start at 0. Base
    // 100 with an active bonus of 20 goes in as 120, so an answer without a profile still leaves
    // an effective amount of 120.
    summary.baseAmount = model.GetEffectiveAmount();
    summary.Parse(response);
    return summary;
}

SessionManager::SessionManager()
{
    Construct();
    battleRewards = std::make_unique<BattleRewardSummary>();
}

SessionManager::SessionManager(const JsonObject* response)
{
    // The characters must exist before the parse, which looks them up by id. This path leaves
    // s_Instance alone.
    Construct();
    ParseProfile(response);
}

SessionManager::~SessionManager() = default;

void SessionManager::Construct()
{
    level = 1;
    targetGoal = 1;
    battleSetUpFlag = true;
    selection = CharacterSelection();
    characters.reserve(kCharacterCount);
    // Each character sits at the index equal to its id; GetCharacter and ParseCharacterList rely
    // on that.
    for (int32_t i = 0; i < kCharacterCount; ++i)
        characters.push_back(std::make_unique<CharacterData>(i));
}

SessionManager* SessionManager::get_Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new SessionManager();
    return s_Instance;
}

// Pointers and references taken from the old instance dangle afterwards; the next get_Instance
// builds a fresh model.
void SessionManager::ResetInstance()
{
    delete s_Instance;
    s_Instance = nullptr;
}

SessionManager* GetSessionManager()
{
    return SessionManager::get_Instance();
}

void SessionManager::SetServices(SessionManagerServices* services)
{
    s_Services = services != nullptr ? services : &s_DefaultServices;
}

SessionManagerServices& SessionManager::Services()
{
    return *s_Services;
}

int32_t SessionManager::GetArrayValue(int32_t i) const
{
    if (!indexedCounters || i < 0 || i >= static_cast<int32_t>(indexedCounters->size()))
        throw IndexOutOfRangeError("SessionManager.GetArrayValue: no counter " + std::to_string(i));
    return (*indexedCounters)[static_cast<size_t>(i)];
}

// The pointer goes into the entries vector, so it is valid only until ParseEntries refills it.
SessionEntry* SessionManager::GetEntry(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(entries.size()))
        return nullptr;
    return &entries[static_cast<size_t>(i)];
}

CharacterData& SessionManager::GetCharacter(int32_t id) const
{
    if (id < 0 || id >= static_cast<int32_t>(characters.size()))
        throw IndexOutOfRangeError("SessionManager.GetCharacter: id " + std::to_string(id));
    return *characters[static_cast<size_t>(id)];
}

int32_t SessionManager::GetEffectiveAmount() const
{
    // The bonus counts only while its marker equals the present primary id: base 100 and bonus 20
    // give 120 on a match, else 100.
    return markerA == Services().PrimaryContextId() ? baseAmount + bonusA : baseAmount;
}

int32_t SessionManager::GetSecondaryBonus() const
{
    return markerB == Services().SecondaryContextId() ? bonusB : 0;
}

bool SessionManager::IsAtMaxRank() const
{
    // Without guide rows the guided progress never ends.
    AsyncRowTable* table = AsyncRowTable::get_Instance();
    if (table->GetGuideSteps().empty())
        return false;
    return progressStep >= table->GetLastStepNumber();
}

bool SessionManager::IsNearMaxRank() const
{
    AsyncRowTable* table = AsyncRowTable::get_Instance();
    if (table->GetGuideSteps().empty())
        return false;
    // One step earlier than IsAtMaxRank: with a last step of 30 this holds from 29 on.
    return progressStep >= table->GetLastStepNumber() - 1;
}

int32_t SessionManager::CountOwnedCharacters() const
{
    int32_t n = 0;
    for (const auto& c : characters)
        if (c->GetLevel() > 0 || c->get_Count() > 0)
            ++n;
    return n;
}

std::string SessionManager::BonusPrefKey(int64_t id) const
{
    // Player "42" and context id 7 give "Bonus_42_7", so players sharing a device keep separate
    // values.
    return std::string(kBonusPrefPrefix) + playerId + kBonusPrefSeparator + std::to_string(id);
}

// Stores bonusA under the context its marker names; bonusB is not stored. It needs playerId,
// markerA and bonusA to be up to date, since they form the key and the value.
void SessionManager::SaveBonusPrefs() const
{
    using ZazavEngine::PlayerPrefs;
    int64_t a = Services().PrimaryContextId();
    int64_t b = Services().SecondaryContextId();
    if (markerA == a)
    {
        PlayerPrefs::SetInt(script::StringNew(BonusPrefKey(a).c_str()), bonusA);
    }
    else
    {
        // The bonus does not belong to the primary context, so a 0 overwrites whatever an earlier
        // save left under that key.
        PlayerPrefs::SetInt(script::StringNew(BonusPrefKey(a).c_str()), 0);
        if (markerA == b)
            PlayerPrefs::SetInt(script::StringNew(BonusPrefKey(b).c_str()), bonusA);
    }
    PlayerPrefs::Save();
}

bool SessionManager::TryGetBonusPref(int64_t id, int32_t& value) const
{
    // -1 marks a key that was never saved, while a saved 0 counts as found. The output is
    // overwritten with -1 even when the result is false.
    value = ZazavEngine::PlayerPrefs::GetInt(script::StringNew(BonusPrefKey(id).c_str()), -1);
    return value != -1;
}

void SessionManager::SetAmounts(int32_t base, int64_t markerAValue, int32_t bonusAValue, int64_t markerBValue,
                                int32_t bonusBValue)
{
    baseAmount = base;
    markerA = markerAValue;
    bonusA = bonusAValue;
    markerB = markerBValue;
    bonusB = bonusBValue;
    SaveBonusPrefs();
}

void SessionManager::ParseProfile(const JsonObject* response)
{
    if (response == nullptr)
        throw NullReferenceError("SessionManager.ParseProfile: no response");
    // summary.valueA is deliberately not copied below: ParseValues compares the model's old valueA
    // with the new one, and an early copy would hide the rise.
    PlayerSummary summary = ProfileReader::Read(*this, response);
    playerId = summary.playerId;
    playerName = summary.playerName;
    level = summary.level;
    baseAmount = summary.baseAmount;
    markerA = summary.markerA;
    bonusA = summary.bonusA;
    markerB = summary.markerB;
    bonusB = summary.bonusB;
    // Must follow the copies above, as the preference key contains the new player id.
    SaveBonusPrefs();
    altId = summary.altId;
    ParseWallet(response);
    if (const JsonObject* chars = ObjectOrNull(response, kCharactersKey))
        ParseCharacters(chars);
    int32_t index = JsonDict::GetInt(response, kCurrentEntryKey, currentEntryIndex);
    if (const JsonArray* list = ArrayOrNull(response, kEntriesKey))
        ParseEntries(list, index);
    else
        currentEntryIndex = index;
    // Runs after ParseEntries, which sets the selection from the current entry, so an explicit
    // selection in the answer wins.
    if (const JsonArray* chosen = ArrayOrNull(response, kSelectionKey))
        ParseSelection(chosen);
    ParseValues(response);
    if (const JsonObject* acc = ObjectOrNull(response, kAccountKey))
        ParseAccount(acc);
    if (const JsonObject* step = ObjectOrNull(response, kProgressKey))
        ParseProgressStep(step);
    serverData.Parse(response, false);
    serverData.Read(response);
    Services().ServerDataHandlerRead(response);
}

void SessionManager::ParseWallet(const JsonObject* response)
{
    WalletRefresh::UpdateWallet(wallet, response);
}

void SessionManager::ParseValues(const JsonObject* response)
{
    const JsonObject* profile = ObjectOrNull(response, kProfileKey);
    if (profile == nullptr)
        return;
    int32_t old = valueA;
    valueA = JsonDict::GetInt(profile, kValueAKey, old);
    valueB = JsonDict::GetInt(profile, kValueBKey, valueB);
    // A first load starts from 0 and is not reported as a rise; 10 to 15 is reported, 15 to 10 is
    // not.
    if (old != 0 && old < valueA)
        Services().RecordValueRise(old, valueA);
}

bool SessionManager::ParseCounters(const JsonObject* dictionary)
{
    // One element more than the table count, so that type indexes 1..count fit directly: 18 types
    // give 19 elements, with 0 unused. The size is fixed at the first call, even if the dictionary
    // then proves null or empty.
    if (!indexedCounters)
        indexedCounters.emplace(static_cast<size_t>(TypeMatrixTable::get_Instance()->get_Count() + 1), 0);
    if (dictionary == nullptr)
        throw NullReferenceError("SessionManager.ParseCounters: no dictionary");
    if (dictionary->Count() == 0)
        return false;
    std::vector<int32_t>& counters = *indexedCounters;
    for (size_t i = 1; i < counters.size(); ++i)
        counters[i] = JsonDict::GetInt(dictionary, U16(std::to_string(i)), counters[i]);
    return true;
}

void SessionManager::ResetCharacters()
{
    for (auto& c : characters)
        c->set_Count(0);
}

// The reset makes this a full replacement of the piece counts: a character absent from the answer
// ends at 0 pieces but keeps its level. ParseCharacterList alone leaves absent characters as they
// were, which suits partial lists.
void SessionManager::ParseCharacters(const JsonObject* dictionary)
{
    ResetCharacters();
    ParseCharacterList(dictionary);
}

bool SessionManager::ParseCharacterList(const JsonObject* dictionary)
{
    if (dictionary == nullptr)
        throw NullReferenceError("SessionManager.ParseCharacterList: no dictionary");
    if (dictionary->Count() == 0)
        return false;
    for (const auto& [key, value] : dictionary->Entries())
    {
        std::string idText = Utf8(key);
        int32_t id = -1;
        // The whole key must be a number: "12x" stops before its end and is refused, as is "300"
        // for its range.
        auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        // An id the array has no element for is skipped, not fatal: one bad
        // record must not lose the rest of the player's characters.
        if (error != std::errc() || end != idText.data() + idText.size() || id < 0 || id >= kCharacterCount)
        {
            Warn(kBadCharacterIdWarning + idText);
            continue;
        }
        CharacterData& character = *characters[static_cast<size_t>(id)];
        if (character.get_Record() == nullptr)
        {
            Warn(kMissingCharacterWarning + std::to_string(id));
            continue;
        }
        const JsonObject* record = value.Kind() == JsonKind::Object ? value.AsObject().get() : nullptr;
        if (record == nullptr)
            continue;
        // The answer's count falls back to the character's level, and its pieces to get_Count,
        // which is 0 right after ResetCharacters.
        int32_t count = JsonDict::GetInt(record, kCountKey, character.GetLevel());
        int32_t pieces = JsonDict::GetInt(record, kPiecesKey, character.get_Count());
        const JsonObject* extra = ObjectOrNull(record, kExtraKey);
        character.UpdateFromServer(count, pieces, extra, JsonDict::GetInt(record, kStatKey, 0),
                                   character.get_CurrentVariant(), nullptr);
        // Applies to a separate model of the same player as the singleton. s_Instance is read
        // directly because get_Instance would create the singleton as a side effect.
        if (s_Instance != nullptr && s_Instance != this && s_Instance->playerId == playerId)
            character.RefreshNewFlag();
    }
    return true;
}

void SessionManager::ParseEntries(const JsonArray* list, int32_t index)
{
    // A null list still empties the entries.
    entries.clear();
    if (list != nullptr)
    {
        for (size_t i = 0; i < list->Count(); ++i)
        {
            const JsonValue& v = (*list)[i];
            if (v.Kind() != JsonKind::Object)
                continue;
            const JsonObject* e = v.AsObject().get();
            SessionEntry entry;
            entry.id = static_cast<int32_t>(i);
            if (const JsonArray* ids = ArrayOrNull(e, kEntryIdsKey))
                for (size_t k = 0; k < 3; ++k)
                    entry.ids[k] = IntAt(*ids, k, 0);
            entry.kind = JsonDict::GetInt(e, kEntryKindKey, 0);
            entry.counterA = JsonDict::GetInt(e, kEntryCounterAKey, 0);
            entry.counterB = JsonDict::GetInt(e, kEntryCounterBKey, 0);
            entries.push_back(entry);
        }
    }
    // Stored even when no entry has this index; the selection then stays as it was.
    currentEntryIndex = index;
    // The current entry's characters are the next battle's selection.
    if (const SessionEntry* current = GetEntry(index))
        selection.ids = current->ids;
}

// Missing or non-integer elements keep their present id: {1, 2, 3} with the list [7] becomes {7,
// 2, 3}. The list must not be null.
void SessionManager::ParseSelection(const JsonArray* list)
{
    for (size_t k = 0; k < 3; ++k)
        selection.ids[k] = IntAt(*list, k, selection.ids[k]);
}

void SessionManager::ParseProgressStep(const JsonObject* dictionary)
{
    progressStep = JsonDict::GetInt(dictionary, kStepKey, progressStep);
}

// Appends to the text, one line at the given depth and one a level deeper; the second balance is
// printed before the first.
void SessionManager::DumpState(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth) + "player " + playerId + " level " + std::to_string(level) + " balances " +
            std::to_string(wallet.GetSecondBalance()) + " " + std::to_string(wallet.GetFirstBalance()) + " valueB " +
            std::to_string(valueB) + "\n";
    text += StringUtil::Indent(depth + 1) + "progress step " + std::to_string(progressStep) + "\n";
}

} // namespace zz::game
