#pragma once
// SessionManager: the client's model of a player. The local player's model
// is a lazily created singleton (GetSessionManager); further instances are
// built from a profile answer to show other players and never become the
// singleton. It holds identity, level, balances, the rating-like values,
// one CharacterData per character id 0..255, the saved three-character
// selections, the guided-progress step and the last battle's rewards.
//
// Server answers are applied field by field with the present value as each
// read's default, so a partial answer leaves the other fields alone.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"
#include "game/flow/session/AccountModel.h"
#include "game/flow/session/Countdown.h"
#include "game/flow/session/MatchServerData.h"
#include "game/shared/wallet/Wallet.h"

namespace zz::game
{
class CharacterData;

// The session's own account record: its id, linked state, display text and
// two integers.
class ServerModel : public IAccountModel
{
public:
    static constexpr const char16_t* kIdKey = u"id";
    static constexpr const char16_t* kStateKey = u"state";
    static constexpr const char16_t* kTextKey = u"text";
    static constexpr const char16_t* kNumberKey = u"number";
    static constexpr const char16_t* kValueKey = u"value";

    void Parse(const JsonObject* dictionary) override;
    const std::string& get_Id() const override { return id; }
    int32_t get_State() const override { return state; }
    const std::string& get_Text() const override { return text; }
    int32_t get_Number() const override { return number; }
    int32_t get_Value() const override { return value; }

    std::string id;
    int32_t state = 0;
    std::string text;
    int32_t number = 0;
    int32_t value = 0;
};

class SessionEntry
{
public:
    SessionEntry() = default;
    SessionEntry(int32_t entryId, int32_t first, int32_t second, int32_t third) : id(entryId), ids{first, second, third} {}

    int32_t get_First() const { return ids[0]; }
    int32_t get_Second() const { return ids[1]; }
    int32_t get_Third() const { return ids[2]; }
    void set_First(int32_t v) { ids[0] = v; }
    void set_Second(int32_t v) { ids[1] = v; }
    void set_Third(int32_t v) { ids[2] = v; }
    bool Contains(int32_t x) const { return ids[0] == x || ids[1] == x || ids[2] == x; }

    int32_t id = 0;
    std::array<int32_t, 3> ids{0, 0, 0};
    // The entry's kind and its two counters (completed when they differ).
    int32_t kind = 0;
    int32_t counterA = 0;
    int32_t counterB = 0;
};

// The three character ids chosen for the next battle.
struct CharacterSelection
{
    std::array<int32_t, 3> ids{-1, -1, -1};
};

class BattleRewardSummary
{
public:
    void Reset() { *this = BattleRewardSummary(); }
    void SetOutcome(int32_t v) { outcome = v; }
    bool HasOutcome() const { return outcome != 0; }
    bool IsOutcome2() const { return outcome == 2; }

    int32_t currencyGained = 0;
    int32_t progressGained = 0;
    int32_t slotIndex = -1;
    int32_t outcome = 0;
    // The guided progress's hint on whether the player holds a reward slot.
    bool slotsFlag = false;
};

// What a profile answer carries, pre-filled from a model.
class PlayerSummary
{
public:
    void Parse(const JsonObject* response);

    std::string playerId;
    std::string playerName;
    int32_t valueA = 0;
    int32_t level = 0;
    int32_t baseAmount = 0;
    int64_t markerA = 0;
    int32_t bonusA = 0;
    int64_t markerB = 0;
    int32_t bonusB = 0;
    std::string altId;
};

// A profile answer read into a summary pre-filled from a model (player id,
// name, valueA, level and the effective amount as base amount).
struct ProfileReader
{
    static PlayerSummary Read(const class SessionManager& model, const JsonObject* response);
};

// What the model reaches outside itself: the context's two ids (the game
// main behaviour's context information), analytics and the clock.
class SessionManagerServices
{
public:
    virtual ~SessionManagerServices() = default;
    virtual int64_t PrimaryContextId() { return 0; }
    virtual int64_t SecondaryContextId() { return 0; }
    virtual void RecordValueRise(int32_t, int32_t) {}
    virtual int64_t ServerNow() { return 0; }
    // The server-data handler's read of a player answer.
    virtual void ServerDataHandlerRead(const JsonObject*) {}
    // The client session state's read of a full update.
    virtual void ClientStateRead(const JsonObject*) {}
    // Analytics: the common properties, the progress step (with value 1).
    virtual void RefreshAnalytics() {}
    virtual void ReportProgressStep(int32_t, bool) {}
    // The event watcher: its guide overlay, its pending flag (read and
    // cleared) and its step-sequence post.
    virtual void ShowGuideOverlay() {}
    virtual bool TakeGuidePending() { return false; }
    // A screen's static default from the data tables, then the local match
    // with the current entry and its battle.
    virtual void StoreScreenDefault() {}
    virtual void StartLocalBattle() {}
    // Local notification 10 after `seconds`, under a fixed text key.
    virtual void ScheduleLevelNotification(int64_t) {}
    // GoToAppState(2, [pair(progress value, high half), false]) and (8, []).
    virtual void ShowCharacterState(int32_t, int32_t) {}
    virtual void ShowEntryState() {}
    // Creates and starts the refresh job on the game main behaviour; the
    // default runs its steps at once.
    virtual bool StartRefreshJob(std::function<void()> firstStep)
    {
        firstStep();
        return true;
    }
    // The full player request and the selection request; the answer comes
    // back as (error, response).
    virtual void SendRefreshRequest(std::function<void(bool, const JsonObjectRef&)>) {}
    virtual void SendEntryRequest(int32_t, const std::array<int32_t, 3>&,
                                  std::function<void(bool, const JsonObjectRef&)>) {}
    // The level row's reward records (0: none) and goal; false when the
    // tables have no row for the level.
    virtual bool LevelRewards(int32_t level, int32_t& record0, int32_t& record1, int32_t& goal);
};

class SessionManager
{
public:
    // Counters by type index; index 0 is never read.
    using IndexedCounters = std::vector<int32_t>;
    static constexpr int32_t kCharacterCount = 256;
    // The answer keys of the profile reads.
    static constexpr const char16_t* kPlayerIdKey = u"playerId";
    static constexpr const char16_t* kPlayerNameKey = u"playerName";
    static constexpr const char16_t* kAltIdKey = u"altId";
    static constexpr const char16_t* kProfileKey = u"profile";
    static constexpr const char16_t* kValueAKey = u"valueA";
    static constexpr const char16_t* kValueBKey = u"valueB";
    static constexpr const char16_t* kLevelKey = u"level";
    static constexpr const char16_t* kBaseAmountKey = u"baseAmount";
    static constexpr const char16_t* kBonusKey = u"bonus";
    static constexpr const char16_t* kBonusPrimaryKey = u"primary";
    static constexpr const char16_t* kBonusSecondaryKey = u"secondary";
    static constexpr const char16_t* kMarkerKey = u"marker";
    static constexpr const char16_t* kAmountKey = u"amount";
    static constexpr const char16_t* kCharactersKey = u"characters";
    static constexpr const char16_t* kCountKey = u"count";
    static constexpr const char16_t* kPiecesKey = u"pieces";
    static constexpr const char16_t* kStatKey = u"stat";
    static constexpr const char16_t* kExtraKey = u"extra";
    static constexpr const char16_t* kCurrentEntryKey = u"currentEntry";
    static constexpr const char16_t* kEntriesKey = u"entries";
    static constexpr const char16_t* kEntryKindKey = u"kind";
    static constexpr const char16_t* kEntryIdsKey = u"ids";
    static constexpr const char16_t* kEntryCounterAKey = u"counterA";
    static constexpr const char16_t* kEntryCounterBKey = u"counterB";
    static constexpr const char16_t* kSelectionKey = u"selection";
    static constexpr const char16_t* kAccountKey = u"account";
    static constexpr const char16_t* kProgressKey = u"progress";
    static constexpr const char16_t* kStepKey = u"step";
    // Full and partial updates.
    static constexpr const char16_t* kStampKey = u"stamp";
    static constexpr const char16_t* kSyncTimeKey = u"syncTime";
    static constexpr const char16_t* kCountersKey = u"counters";
    static constexpr const char16_t* kSlotsKey = u"slots";
    static constexpr const char16_t* kSlotRecordKey = u"record";
    static constexpr const char16_t* kSlotStartKey = u"start";
    static constexpr const char16_t* kSlotDurationKey = u"duration";
    static constexpr const char16_t* kSlotValueKey = u"value";
    static constexpr const char16_t* kSlotLevelKey = u"level";
    static constexpr const char16_t* kLevelEndKey = u"levelEnd";
    static constexpr const char16_t* kTargetProgressKey = u"targetProgress";
    static constexpr const char16_t* kTargetEndKey = u"targetEnd";
    static constexpr int32_t kSlotCount = 4;
    static constexpr const char* kRefusedAnswerWarning = "SessionManager: answer refused: ";
    using RefreshCallback = std::function<void()>;
    // Bonus preference key: prefix + player id + separator + context id.
    static constexpr const char* kBonusPrefPrefix = "Bonus_";
    static constexpr const char* kBonusPrefSeparator = "_";
    static constexpr const char* kMissingCharacterWarning = "SessionManager: no character record for id ";
    static constexpr const char* kBadCharacterIdWarning = "SessionManager: character id outside 0..255: ";

    SessionManager();
    // Another player's model from a profile answer (no battle rewards).
    explicit SessionManager(const JsonObject* response);
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    static SessionManager* get_Instance();
    static SessionManager* InstanceIfExists() { return s_Instance; }
    static void ResetInstance();
    // Null puts the default back.
    static void SetServices(SessionManagerServices* services);
    static SessionManagerServices& Services();

    // ---- Accessors
    // The installed account model (the player's feed model), else the own record.
    IAccountModel& GetAccount() const { return accountModel != nullptr ? accountModel() : const_cast<ServerModel&>(account); }
    IAccountModel& GetAccountAlias() const { return GetAccount(); }
    const std::string& GetAccountKey() const { return GetAccount().get_Id(); }
    int32_t GetAccountNumber() const { return GetAccount().get_Number(); }
    int32_t GetAccountValue() const { return GetAccount().get_Value(); }
    // Installed by the client: the group models live above this module.
    static inline IAccountModel& (*accountModel)() = nullptr;
    const std::string& GetPlayerName() const { return playerName; }
    void SetPlayerName(std::string v) { playerName = std::move(v); }
    const std::string& GetPlayerId() const { return playerId; }
    void SetPlayerId(std::string v) { playerId = std::move(v); }
    const std::string& GetAltId() const { return altId; }
    void SetAltId(std::string v) { altId = std::move(v); }
    // Out of range (or no counters yet) is the index error.
    int32_t GetArrayValue(int32_t i) const;
    static Wallet& GetSubModelA() { return get_Instance()->wallet; }
    Wallet& GetWallet() { return wallet; }
    static MatchServerData& GetSubModelB() { return get_Instance()->serverData; }
    MatchServerData& GetServerData() { return serverData; }
    // The server-data record, or null before the first statistics.
    PlayerStats* GetSubModel() const { return serverData.Record.get(); }
    int32_t GetCurrentEntryIndex() const { return currentEntryIndex; }
    void SetCurrentEntryIndex(int32_t v) { currentEntryIndex = v; }
    // Null for an index outside the list.
    SessionEntry* GetEntry(int32_t i);
    SessionEntry* GetCurrentEntry() { return GetEntry(currentEntryIndex); }
    const std::vector<SessionEntry>& GetEntries() const { return entries; }
    // The battle rewards; another player's model has none (null).
    BattleRewardSummary* GetBattleRewards() const { return battleRewards.get(); }
    void SetBattleRewards(std::unique_ptr<BattleRewardSummary> v) { battleRewards = std::move(v); }
    int32_t GetValueA() const { return valueA; }
    void SetValueA(int32_t v) { valueA = v; }
    int32_t GetValueB() const { return valueB; }
    int32_t GetLevel() const { return level; }
    void SetLevel(int32_t v) { level = v; }
    int32_t GetTargetGoal() const { return targetGoal; }
    bool HasCharacterNotice() const { return characterNotice; }
    void SetCharacterNotice(bool v) { characterNotice = v; }
    bool GetBattleSetUpFlag() const { return battleSetUpFlag; }
    void SetBattleSetUpFlag() { battleSetUpFlag = true; }
    void ClearBattleSetUpFlag() { battleSetUpFlag = false; }
    // Ids outside 0..255 are the index error.
    CharacterData& GetCharacter(int32_t id) const;
    int32_t GetCharacterCount() const { return static_cast<int32_t>(characters.size()); }
    int32_t GetProgressStep() const { return progressStep; }
    void SetProgressStep(int32_t v) { progressStep = v; }
    int64_t GetSyncTime() const { return syncTime; }
    int64_t GetSecondsSinceSync() const { return Services().ServerNow() - syncTime; }
    int64_t GetStamp() const { return stamp; }
    void SetNameAndStamp(std::string name, int64_t v)
    {
        playerName = std::move(name);
        stamp = v;
    }
    CharacterSelection& GetSelection() { return selection; }
    const CharacterSelection& GetSelection() const { return selection; }
    const std::optional<std::vector<int32_t>>& GetIndexedCounters() const { return indexedCounters; }

    int32_t GetEffectiveAmount() const;
    int32_t GetSecondaryBonus() const;
    // At or past the last guide step of the data tables.
    bool IsAtMaxRank() const;
    bool IsNearMaxRank() const;
    bool IsPastStep12() const { return progressStep > 12; }
    int32_t CountOwnedCharacters() const;
    // Owned characters that can level up now.
    int32_t CountUpgradableCharacters() const;

    // ---- Updates, timed rewards, the selection save, the refresh
    void ApplyFullUpdate(const JsonObject* response);
    void ApplyServerUpdate(const JsonObject* response);
    void SetCharacterPieces(int32_t id, int32_t pieces);
    void SetLevelCountdown(int64_t end, bool post);
    void SetTargetCountdown(int32_t progress, int64_t end, bool post);
    void RebuildLevelCountdowns();
    // A level change rebuilds the two level countdowns.
    void ChangeLevel(int32_t v);
    void ParseSlots(const JsonArray* list, bool post);
    Countdown* AddSlot(int32_t record, int64_t start, int32_t slotIndex, int32_t duration, int32_t x, int32_t y);
    Countdown* FindSlot(int32_t slotIndex);
    void RemoveSlot(int32_t slotIndex);
    int32_t CountUnlockingSlots(int64_t t) const;
    bool AreSlotsFull() const;
    int32_t FreeSlotCount() const { return kSlotCount - static_cast<int32_t>(slots.size()); }
    const std::vector<Countdown>& GetSlots() const { return slots; }
    const std::optional<Countdown>& GetLevelCountdown() const { return levelCountdown; }
    const std::optional<Countdown>& GetTargetCountdown() const { return targetCountdown; }
    int32_t GetTargetProgress() const { return targetProgress; }
    int32_t GetCountdownStatus(const Countdown& c, int64_t t, int64_t& remaining) const
    {
        return c.GetStatus(t, remaining, targetProgress, targetGoal);
    }
    void SetCurrencyGained(int64_t previousFirstBalance);
    // False when lock kind 1 is held (nothing sent).
    bool SendCurrentEntry();
    void OnEntrySaved(bool error, const JsonObjectRef& response);
    void StartRefresh(RefreshCallback callback);
    void OnRefreshed(bool error, const JsonObjectRef& response, const RefreshCallback& callback);
    void ResumeProgress();
    void RefreshProgressHints();

    // ---- Bonus preferences
    std::string BonusPrefKey(int64_t id) const;
    void SaveBonusPrefs() const;
    bool TryGetBonusPref(int64_t id, int32_t& value) const;
    void SetAmounts(int32_t base, int64_t markerAValue, int32_t bonusAValue, int64_t markerBValue, int32_t bonusBValue);

    // ---- Parses of server answers
    void ParseProfile(const JsonObject* response);
    void ParseWallet(const JsonObject* response);
    void ParseValues(const JsonObject* response);
    // A null dictionary is the null-reference error; an empty one changes nothing.
    bool ParseCounters(const JsonObject* dictionary);
    void ParseCharacters(const JsonObject* dictionary);
    bool ParseCharacterList(const JsonObject* dictionary);
    void ResetCharacters();
    void ParseEntries(const JsonArray* list, int32_t index);
    void ParseSelection(const JsonArray* list);
    void ParseAccount(const JsonObject* dictionary) { GetAccount().Parse(dictionary); }
    void ParseProgressStep(const JsonObject* dictionary);

    void DumpState(std::string& text, int32_t depth) const;

    ServerModel account;
    int32_t currentEntryIndex = 0;
    std::vector<SessionEntry> entries;
    std::optional<IndexedCounters> indexedCounters;
    int64_t syncTime = 0;
    std::string playerName;
    std::string playerId;
    std::string altId;
    Wallet wallet;
    MatchServerData serverData;
    std::unique_ptr<BattleRewardSummary> battleRewards;
    int32_t valueB = 0;
    int32_t valueA = 0;
    int32_t level = 1;
    int32_t baseAmount = 0;
    int64_t markerA = 0;
    int32_t bonusA = 0;
    int64_t markerB = 0;
    int32_t bonusB = 0;
    int32_t targetProgress = 0;
    int32_t targetGoal = 1;
    std::vector<Countdown> slots;
    std::optional<Countdown> levelCountdown;
    std::optional<Countdown> targetCountdown;
    bool characterNotice = false;
    bool shopUpdated = false;
    bool accountNotice = false;
    std::vector<std::unique_ptr<CharacterData>> characters;
    int32_t progressStep = 0;
    bool battleSetUpFlag = true;
    int64_t stamp = 0;
    CharacterSelection selection;

private:
    void Construct();
    // False (one warning) when the answer would need a level row the tables lack.
    bool CheckLevelRow(const JsonObject* response) const;
    void PostEvent(int32_t id);
    static inline SessionManager* s_Instance = nullptr;
};

SessionManager* GetSessionManager();

} // namespace zz::game
