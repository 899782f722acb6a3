#pragma once
// MatchSession: the layer over BattleSession that every match battle
// shares. It starts the round with a seed, ends it on time-up or on a
// decisive unit event (FreezeRound), finishes the battle, plays the end
// routine and the result sequence and decides the local player's outcome.
// LiveMatchSession is the match played now: locally against the computer,
// or over a connection it watches (heartbeat, lost connection, opponent
// wait), reporting the result to the server and applying its answer.
//
// The road of a local match: Start -> StartRound (Begin) -> round ->
// FreezeRound -> FrameUpdate sees the link finished -> Finish -> OnFinished
// -> OnBattleEnd -> end routine -> OnEndSequenceDone -> result sequence.
// A match that is not networked sends no result report. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/BattleLink.h"
#include "game/flow/match/MatchConnection.h"
#include "game/flow/match/RunningMatch.h"

namespace zz::game
{
class InputLogWriter;

struct SideResult
{
    int32_t value = 0;
    int32_t maximum = 0;
};

class SideResults
{
public:
    // value x 100000 / maximum in 64 bits (32 bits overflow past 21474),
    // truncated; 0 when the maximum is 0.
    static int32_t Ratio(int32_t value, int32_t maximum);
    // -1 for equal ratios, else the side with the larger one.
    int32_t ComputeOutcome();
    // Sides 0 and 1 from the unit registry's teams (their health gauges).
    void BuildFromTeams();

    int32_t outcome = -1;
    std::vector<SideResult> sides;
};

struct MatchResult
{
    int32_t outcomeKind = 0; // 0 none, 1 the local player won, 2 the other player won
    int32_t rewardA = 0;
    int32_t code = -1;
    int32_t rewardB = 0;
    int32_t rewardC = 0;
    bool skipAnnouncement = false;
    bool showResult = true;
    int32_t completedEntries = 0;
};

// The screens, cameras, HUD and scene effects the match sessions drive;
// none does anything by default.
class IMatchPresentation
{
public:
    virtual ~IMatchPresentation() = default;
    virtual void ShowStartPanel(bool) {}
    virtual void ResetBattleCamera() {}
    virtual void BuildHud(int32_t) {}
    virtual void SetBattlePanel(bool) {}
    virtual void SetWaitingChild(bool) {}
    virtual void ShowNotice(const std::string&) {}
    virtual void ShowHintPanel() {}
    // The decisive blow's close-up camera pushed, then popped.
    virtual void PushCloseUp() {}
    virtual void PopCloseUp() {}
    virtual void ResetMoverCamera() {}
    virtual void CameraEffect(const std::string&, const std::array<float, 4>&) {}
    // The fighter of a side plays the outcome's animation.
    virtual void PlayOutcome(int32_t, int32_t, bool) {}
    virtual void OpenResultScreen(const MatchResult&) {}
    // The computer opponent's behaviour for its player index.
    virtual void ConfigureComputer(int32_t) {}
    // The rejoin's round-start camera rotation: the follow views made once,
    // one of them bound to the first units of sides 0 and 1 and pushed.
    virtual void CreateCameraPresets(int32_t) {}
    virtual void PushCameraPreset(int32_t, bool) {}
    virtual void SetViewScaleInverse(float) {}
    // The screen manager closes a named popup.
    virtual void ClosePopup(const std::string&) {}
    // The UI screen manager's message box; the confirm button calls back.
    virtual void ShowMessageBox(const std::string&, const std::string&, std::function<void()>) {}
    // The match list's screens: the loading screen with a tip, a message
    // popup by key, the server's own message, a player's profile overlay.
    virtual void ShowLoadingScreen(int32_t) {}
    virtual void ShowMessagePopup(const std::string&) {}
    virtual void ShowServerMessage(const std::string&) {}
    virtual void OpenProfile(const std::string&) {}
    // The game root's leave-battle: ends the battle and returns to the menus.
    virtual void LeaveBattle() { ReturnToMenus(); }
    // AppState.ReturnViaTransit (6, no arguments).
    virtual void ReturnToMenus() { BattleFlowHooks::Road().SetAppState(6); }
};

class MatchSession : public BattleSession
{
public:
    static constexpr int32_t kUnlimitedRoundSeconds = 36000;
    static constexpr const char* kRoundSecondsKey = "RoundSeconds";
    static constexpr int32_t kDefaultRoundSeconds = 99;
    static constexpr const char* kEndEffectName = "MatchEnd";
    static constexpr const char* kUnknownReasonWarning = "MatchSession: unknown end reason ";

    explicit MatchSession(const BattleStartRecord& record);
    ~MatchSession() override;

    // The first installed stays (a second is refused with one warning);
    // null puts the default back.
    static void SetPresentation(IMatchPresentation* value);
    static IMatchPresentation& Presentation();

    // The battle scene starts the match (after Init).
    virtual void Start() {}

    void Prepare();
    static int32_t GetRoundSeconds();
    static bool IsUnlimitedTime();
    void StartRound(int32_t matchNumber, int32_t seed, int32_t startTick);
    void FreezeRound();
    void Finish();
    void PlayResult(const MatchResult& result);
    int32_t DecideOutcome(int32_t reason) const;
    // The outcome kind of a winning side index (-1 none).
    int32_t OutcomeKindOf(int32_t winner) const;
    MatchResult BuildMatchResult(int32_t outcomeKind, int32_t slotCode) const;
    void StartEndRoutine(int32_t outcome, bool flag);

    int32_t GetPhase() const { return phase; }
    int32_t GetBattleMode() const { return mode; }
    int32_t GetPlayerIndex() const { return playerIndex; }
    const SideResults& GetSideResults() const { return sideResults; }
    // 1 time-up, 2 a decisive unit event, 0 not ended.
    int32_t GetEndReason() const { return endReason; }

    int32_t phase = 0;
    int32_t remoteSide = 0;
    SideResults sideResults;
    int32_t remainingSecondsAtEnd = 0;
    script::Object* pendingUnitEvent = nullptr;

protected:
    virtual void OnPrepare() {}
    virtual void OnRoundStarted(int32_t, int32_t, int32_t) {}
    virtual void OnFinished() {}
    virtual void OnEndSequenceDone(int32_t, bool) {}

    void OnRoundTimeUp() override;
    void OnUnitEvent(script::Object* unitEvent) override;
    void OnEvent211() override;

    script::IEnumerator EndRoutine(int32_t outcome, bool flag);
    script::IEnumerator ResultRoutine(MatchResult result);
    script::IEnumerator DecisiveBlowRoutine();
    void StartRoutine(script::IEnumerator routine);

    int32_t endReason = 0;
};

class LiveMatchSession : public MatchSession
{
public:
    static constexpr float kHeartbeatSeconds = 1.0f;
    static constexpr float kRetrySeconds = 2.0f;
    static constexpr int32_t kReadyValue = 100;
    static constexpr const char* kWaitBudgetKey = "OpponentWaitSeconds";
    static constexpr const char* kConnectionLostKey = "TextConnectionLost";
    static constexpr const char* kConnectionFailedKey = "TextConnectionFailed";
    static constexpr const char* kPlayedLocallyWarning = "LiveMatchSession: no opponent, the round is played locally";
    static constexpr const char* kInvalidReasonWarning = "LiveMatchSession: an end reason without a valid match";
    static constexpr const char* kRoundStartedLine = "LiveMatchSession: round started ";
    // The result answer's keys.
    static constexpr const char16_t* kGainedKey = u"gained";
    static constexpr const char16_t* kOutcomeKey = u"outcome";
    static constexpr const char16_t* kSlotKey = u"slot";

    explicit LiveMatchSession(const BattleStartRecord& record);
    ~LiveMatchSession() override;

    void Start() override;
    // Every frame, before the session's ticks.
    void FrameUpdate();
    // The per-frame connection watch (heartbeat, lost connection); named
    // apart from BattleSession::Update, the battle loop.
    void UpdateConnection();
    void OnBattleEnd();
    void OnResultAnswer(int32_t code, const JsonObjectRef& answer);
    void OnEndReason(int32_t reason, bool valid);
    void ReportResult();
    static void Leave();
    void ShowNotice(const std::string& key);
    static script::IEnumerator EmptyRoutine();

    bool IsNetworked() const { return networked; }
    BattleLink* GetLink() const { return link.get(); }
    ComputerInputSource* GetComputer() const { return computer.get(); }
    int32_t GetReportAttempts() const { return reportAttempts; }
    bool IsErrorShown() const { return errorShown; }
    int32_t GetLastOutcome() const { return lastOutcome; }
    // The match's input log so far (every finished round).
    const InputLogRecord& GetInputLog() const { return inputLog; }

    // Real-time seconds (Time.realtimeSinceStartup; tests set their own).
    static inline std::function<float()> realClock;
    // Told when the end routine is done: (winning side or -1, end reason).
    static inline std::function<void(LiveMatchSession&, int32_t outcome)> onEndSequenceDone;
    // The web API's report-result request (tests and the run may replace it).
    static inline std::function<void(const std::string&, int32_t, std::function<void(int32_t, const JsonObjectRef&)>)>
        sendReport;

    bool networked = false;
    bool errorShown = false;
    float lastHeartbeat = 0;
    std::shared_ptr<IMatchConnection> connection;
    int32_t reportAttempts = 0;

protected:
    void OnTickDriverCreated() override { SetUpLink(); }
    void OnRoundStarted(int32_t matchNumber, int32_t seed, int32_t startTick) override;
    void OnFinished() override { OnBattleEnd(); }
    void OnEndSequenceDone(int32_t outcome, bool flag) override;
    void OnFrameUpdate() override { FrameUpdate(); }
    void OnTick() override;

    void SetUpLink();
    void ReportLostConnection();
    void ApplyResultAnswer(const JsonObjectRef& answer);
    script::IEnumerator OpponentWaitRoutine();
    script::IEnumerator RetryRoutine();
    static float Now();

    std::unique_ptr<BattleLink> link;
    std::unique_ptr<ComputerInputSource> computer;
    InputLogRecord inputLog;
    std::unique_ptr<InputLogWriter> logWriter;
    int32_t lastOutcome = -1;
};

// The battle's view of the match road from the session manager and the
// match context (the application state stays the hook's own).
class MatchRoad : public IMatchRoad
{
public:
    int32_t GetProgressStep() override;
    int32_t GetLocalSide() override;
    int32_t GetRemoteSide() override;
    int32_t GetSetupKind() override;
    void SetBattleSetUpFlag() override;
    // The scene's countdown length in seconds, at least 1; the base's
    // without a source.
    int32_t GetCountdownLength() override;

    // The battle scene settings' countdown (the game's image points it at
    // the scene's BattleSceneSettings); null: the base's.
    static inline int32_t (*countdownSource)() = nullptr;
};

// The match sessions become the battle sessions of kind 1 (variants 0, 1).
void InstallMatchSessions();

} // namespace zz::game
