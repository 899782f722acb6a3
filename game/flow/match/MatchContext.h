#pragma once
// MatchContext: the lazily created singleton that describes the match being
// started or played: its set-up (MatchSetup: kind, participants, level row,
// match id, pause switch), which participant is the local player, the
// connection of a networked match and the start state. It turns a set-up
// into the BattleStartRecord that StartBattle takes.
//
// The local road: StartLocalMatch() builds a match against the computer
// from the session manager and returns its start record (kind 1, variant 0,
// two participants, the level row's scene and music names); the caller sets
// what it needs (loadScene) and hands it to StartBattle. The networked
// road: StartNetworkMatch with a connector, whose answer arrives in
// OnConnectResult. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/MatchConnection.h"

namespace zz::game
{
class SessionManager;
class RunningMatchLog;

enum MatchKind : int32_t
{
    kMatchLocal = 0,
    kMatchRankedA = 1,
    kMatchRankedB = 2,
    kMatchRankedC = 3,
    kMatchRejoin = 5,
    kMatchNone = 99,
};

enum MatchState : int32_t
{
    kMatchSetupStored = 0,
    kMatchStarted = 1,
    kMatchConnectionFailed = 4,
};

class MatchSetup
{
public:
    virtual ~MatchSetup() = default;
    virtual int32_t GetKind() const = 0;
    virtual const std::vector<MatchParticipant>& GetParticipants() const = 0;
    virtual int32_t GetLevel() const = 0;
    virtual std::string GetMatchId() const = 0;
    virtual bool AllowsPause() const = 0;
};

// What the match road reaches outside the flow: the crash reporter's key,
// analytics, the guide overlay's lineup, the localiser, the engine's random
// range, the session-error flow and the socket connector. Defaults do the
// game's own work where it exists and nothing otherwise.
class MatchRoadServices
{
public:
    virtual ~MatchRoadServices() = default;
    virtual void SetCrashKey(const std::string& key, const std::string& value);
    virtual void Analytics(const std::string&, const std::string&) {}
    // The lineup id the guide overlay names for the step, or -1.
    virtual int32_t GuideLineupId(int32_t) { return -1; }
    virtual std::string Localize(const std::string& key) { return key; }
    // Random.Range: [min, max), the engine's generator.
    virtual int32_t RandomRange(int32_t min, int32_t max);
    // GameMain.HandleSessionError.
    virtual void HandleSessionError(bool, bool, const std::string& message);
    // Starts the connector; it answers through the callback (code 8: joined).
    // The default runs a MatchConnector.
    virtual void Connect(const std::string& host, int32_t port, const std::string& matchId,
                         std::function<void(int32_t, std::shared_ptr<IMatchConnection>)> done);
    // The game setting that makes every round unlimited.
    virtual bool UnlimitedRounds() { return false; }
    // The web API client's current user id.
    virtual std::string CurrentUserId();
    // The account's blocking flag (joining and watching are off while set).
    virtual bool AccountBlocked() { return false; }
    // The most-recently-watched match ids, most recent first, at most 20.
    virtual void RememberWatched(const std::string& matchId);
    virtual int32_t LoadingTipCount() { return 1; }
    // The mover and tracked-object registries the start resets.
    virtual void ClearArchiveRegistry() {}
    virtual void StartTrackedRecording() {}
};

class LocalMatchSetup final : public MatchSetup
{
public:
    static constexpr const char* kMatchId = "local";
    static constexpr const char* kComputerId = "computer";
    static constexpr const char* kComputerNameKey = "TextComputerName";
    static constexpr const char* kNoUsableCharacterWarning = "MatchParticipant: no usable character record";

    int32_t GetKind() const override { return kMatchLocal; }
    const std::vector<MatchParticipant>& GetParticipants() const override { return participants; }
    int32_t GetLevel() const override { return level; }
    std::string GetMatchId() const override { return kMatchId; }
    bool AllowsPause() const override { return true; }

    void Fill(const SessionManager& session);
    static MatchParticipant FillFromSession(const SessionManager& session);
    static MatchParticipant FillComputer(const SessionManager& session);
    // The index of the k-th usable character record, k random in
    // [0, count), walking the table cyclically; -1 with a warning when no
    // record is usable.
    static int32_t PickRandomCharacter(bool wanted, int32_t excluded);

    std::vector<MatchParticipant> participants;
    int32_t level = 0;
};

// A set-up of a matchmaking answer (kind 1, 2 or 3).
class MatchmakingSetup final : public MatchSetup
{
public:
    int32_t GetKind() const override { return kind; }
    const std::vector<MatchParticipant>& GetParticipants() const override { return participants; }
    int32_t GetLevel() const override { return level; }
    std::string GetMatchId() const override { return matchId; }
    bool AllowsPause() const override { return false; }

    int32_t kind = 1;
    std::vector<MatchParticipant> participants;
    int32_t level = 0;
    std::string matchId;
    std::string host;
    int32_t port = 0;
};

class MatchContext
{
public:
    static constexpr const char* kCrashKey = "match";
    static constexpr const char* kCrashSeparator = "/";
    static constexpr const char* kConnectEvent = "match_connect";
    static constexpr const char* kConnectFailedWarning = "MatchContext: connection failed with code ";
    static constexpr const char* kRejoinFailedKey = "TextRejoinFailed";

    static MatchContext* get_Instance();
    // A fresh instance (sides -1) becomes the singleton.
    static MatchContext* Create();
    static void ResetInstance();
    // Null puts the default back.
    static void SetServices(MatchRoadServices* services);
    static MatchRoadServices& Services();

    int32_t GetLocalSide() const { return localSide; }
    int32_t GetLocalIndex() const { return localSide; }
    int32_t GetRemoteSide() const { return remoteSide; }
    static int32_t GetOtherSide(int32_t side) { return 1 - side; }
    int32_t GetKind() const { return setup ? setup->GetKind() : kMatchNone; }
    const MatchSetup* GetSetup() const { return setup.get(); }
    int32_t GetSetupLevel() const;
    const std::vector<MatchParticipant>& GetSetupParticipants() const;
    std::string GetSetupMatchId() const;
    IMatchConnection* GetConnection() const { return connection.get(); }
    void SetConnection(std::shared_ptr<IMatchConnection> value) { connection = std::move(value); }
    int32_t GetStartState() const { return startState; }
    void SetStartState(int32_t v) { startState = v; }
    bool IsOpponentLost() const { return opponentLost; }
    void SetOpponentLost(bool v) { opponentLost = v; }
    bool IsClosed() const { return closed; }
    void SetClosed(bool v) { closed = v; }
    int32_t GetMatchNumber() const { return matchNumber; }
    void SetMatchNumber(int32_t v) { matchNumber = v; }
    void ResetMatchNumber() { matchNumber = -1; }

    void SetSetup(std::unique_ptr<MatchSetup> value);
    BattleStartRecord StartLocalMatch();
    void StartNetworkMatch(const std::string& host, int32_t port, std::unique_ptr<MatchSetup> value);
    void OnConnectResult(int32_t code, std::shared_ptr<IMatchConnection> value);
    // A log that could not be read ends the rejoin with the session error
    // (nothing starts); otherwise the battle starts as a rejoin (variant 1).
    void StartRejoin(std::shared_ptr<const RunningMatchLog> log);
    const std::shared_ptr<const RunningMatchLog>& GetRejoinSource() const { return rejoinSource; }
    void CloseConnection();
    void CloseConnectionOnce();
    BattleStartRecord BuildStartRecord(const std::string& localId, int32_t flag);
    static void AppendIndented(std::string& text, int32_t depth, const std::string& line);

    int32_t localSide = -1;
    int32_t remoteSide = -1;
    std::unique_ptr<MatchSetup> setup;
    std::shared_ptr<IMatchConnection> connection;
    int32_t startState = kMatchSetupStored;
    bool opponentLost = false;
    bool closed = false;
    int32_t matchNumber = 0;
    std::shared_ptr<const RunningMatchLog> rejoinSource;

private:
    void RecordState();
    static inline MatchContext* s_Instance = nullptr;
};

MatchContext* GetMatchContext();

// Names of the kinds and states for the crash reporter's key.
std::string MatchKindName(int32_t kind);
std::string MatchStateName(int32_t state);

} // namespace zz::game
