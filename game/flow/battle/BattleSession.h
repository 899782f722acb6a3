#pragma once
// BattleSession runs one battle: once per rendered frame Update drains every
// due tick of the fixed ticker and, by mode, hands the local input word to
// the tick driver (1 countdown, 2 round), drops it (3 suspended) or steps
// locally (0, 4 ended and anything else). A local step runs the round timer,
// the collision world, the player controllers, the units, the movers, the
// scene hook, SimTime and the game main hook, in that order. Event-bus
// messages suspend, resume and stop it. The concrete match sessions derive
// from it and fill the virtual hooks.
//
// BattleStartRecord, StartBattle, SetUpBattle, Begin and End open and close
// a battle (BattleStart.cpp). Main thread only; a tick allocates nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/battle/BattleFlowHooks.h"
#include "game/flow/battle/TickDriver.h"
#include "game/shared/EventListeners.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/tools/CoroutineScheduler.h"
#include "game/tools/PlayerInput.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
class Unit;
class UnitRegistry;

class Team;
class SessionTrackedState;
class UnitListBlock;

class RoundTimer
{
public:
    void SetStartTick(int32_t tick) { startTick = tick; }
    void SetDuration(int32_t seconds);
    void RestartDeadline() { deadlineTick = startTick + durationSeconds * GameTime::TicksPerSecond; }
    int32_t GetElapsedSeconds() const;
    int32_t GetRemainingSeconds() const;
    // Once, on the exact deadline tick.
    bool IsDue();

    int32_t startTick = 0;
    int32_t deadlineTick = -1;
    int32_t durationSeconds = 0;
};

struct BattleFlags
{
    static inline bool Option0 = true;
    static inline bool InterpolateViews = true;
    static inline bool PresentPerFrame = true;
};

struct PauseAllowed
{
    static inline bool value = true;
};

class CharacterData;

// One side of a match as the start record carries it: the match road fills
// the player's text id, name, values and the characters it fights with.
struct MatchParticipant
{
    int64_t playerId = 0;
    int32_t index = 0;
    std::string playerIdText;
    std::string playerName;
    int32_t valueA = 0;
    int32_t amount = 0;
    std::string accountText;
    int32_t accountInteger = 0;
    int32_t extraInteger = 0;
    std::vector<std::shared_ptr<CharacterData>> characters;

    int32_t GetIndex() const { return index; }
    // Null outside the list.
    CharacterData* GetCharacter(int32_t i) const
    {
        return i < 0 || i >= static_cast<int32_t>(characters.size()) ? nullptr : characters[static_cast<size_t>(i)].get();
    }
};

class BattleStartRecord
{
public:
    BattleStartRecord(int32_t kind, int32_t variant, int32_t participantCount, std::string sceneName);

    static int32_t GetLastBattleKind() { return LastBattleKind; }
    void SetParticipant(int32_t index, const MatchParticipant& participant);
    void FindSides(int64_t localPlayerId);
    // By the text id: every participant with it is local, any other remote (the last wins).
    void FindSides(const std::string& localPlayerId);
    std::vector<MatchParticipant> CopyParticipants() const { return participants; }

    int32_t kind;
    int32_t variant;
    std::vector<MatchParticipant> participants;
    int32_t localIndex = 0;
    int32_t remoteIndex = 0;
    std::string sceneName;
    std::string musicName;
    bool loadScene = true;
    bool pauseAllowed = false;
    bool highlightLocal = true;

    static inline int32_t LastBattleKind = 0;
};

// A player slot's record handed to Init.
struct BattleSlotRecord
{
    int32_t teamSetting = 0;
};

// The per-battle record that triggers and the unit registry read.
struct BattleRecord
{
    int32_t battleKind = 0;
};

class BattleSession : public IEventListener
{
public:
    static constexpr const char* kNoSceneLoadWarning = "BattleSession: the start record loads no scene";
    static constexpr const char* kRegistryWarning = "BattleSession: new unit registry ";
    static constexpr float kHighlightColour[4] = {1.0f, 1.0f, 1.0f, 60.0f / 255.0f};
    static constexpr float kSlotColours[4][4] = {
        {0.29f, 0.7922f, 1.0f, 1.0f},
        {1.0f, 0.396f, 0.2157f, 1.0f},
        {0.47f, 1.0f, 0.22f, 1.0f},
        {1.0f, 1.0f, 0.22f, 1.0f},
    };

    explicit BattleSession(const BattleStartRecord& record);
    virtual ~BattleSession();
    BattleSession(const BattleSession&) = delete;
    BattleSession& operator=(const BattleSession&) = delete;

    virtual void Init(int32_t localSlot, std::vector<BattleSlotRecord> records, std::vector<Unit*> units);
    void Update();
    // One tick: the simulation (through the snapshot round trip while its
    // switch is on), then the state hash and the game main hook.
    void StepLocal();
    // The simulation of one tick alone, from the round timer to SimTime.
    void SimulateTick();
    virtual void Present(float dt);
    void ProcessCommands();
    void SetMode(int32_t value);
    void RoundStart();
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;
    void Dispose();
    void Begin(int32_t seed);
    void End();
    bool AnyUnitFlagged() const;

    int32_t GetMode() const { return mode; }
    BattleRecord* GetBattleRecord() const { return battleRecord.get(); }
    TickDriver* GetTickDriver() const { return tickDriver.get(); }
    RoundTimer& GetRoundTimer() { return roundTimer; }
    const BattleStartRecord& GetSetup() const { return setup; }
    void SetRoundDuration(int32_t seconds) { roundTimer.SetDuration(seconds); }
    void RestartRoundDeadline() { roundTimer.RestartDeadline(); }
    int32_t GetElapsedSeconds() const { return roundTimer.GetElapsedSeconds(); }
    int32_t GetRemainingSeconds() const { return roundTimer.GetRemainingSeconds(); }
    int32_t GetRecordedFrames() const { return fpsStats.count; }

    static void SetHudVisible(bool visible) { BattleFlowHooks::Presentation().SetHudVisible(visible); }
    static void Finish(bool won);
    static void PostFinishEffects(bool flag);
    void PostResultView();
    // The intro's places; zero for any other combination.
    static FixedVector3 SlotPosition(int32_t phase, int32_t slot, int32_t member);
    static void PlayTeamClip(Team* team, int32_t kind) { BattleFlowHooks::Presentation().PlayTeamClip(team, kind); }
    // The slot's colour on its unit; slots from 4 on have none.
    void ApplySlotColour(int32_t slot);

    // The current battle session of the game root (null outside a battle):
    // made by StartBattle, owned by the flow until DisposeCurrent frees it.
    static inline BattleSession* current = nullptr;
    // Disposes and frees the current session (none: nothing).
    static void DisposeCurrent();
    // The session whose scene is being set up (cleared when it goes).
    static inline BattleSession* settingUp = nullptr;

    BattleStartRecord setup;
    int32_t slotCount = 0;
    std::vector<BattleSlotRecord> slotData;
    std::vector<Unit*> slots;
    int32_t playerIndex = 0;
    int32_t eventHookArmed = 0;
    int32_t mode = 0;
    RoundTimer roundTimer;
    int32_t roundSeconds = -1;
    FrameCounter fpsStats;
    std::unique_ptr<TickDriver> tickDriver;
    std::unique_ptr<BattleRecord> battleRecord;
    float highlightColour[4] = {1.0f, 1.0f, 1.0f, 60.0f / 255.0f};
    // The two sides SetUpBattle made for the registry.
    std::unique_ptr<Team> ownedTeams[2];
    // The session's mode and round timer in the snapshot, and the fighters'
    // ids in the frame-state buffer (made when the objects register).
    std::unique_ptr<SessionTrackedState> trackedState;
    std::unique_ptr<UnitListBlock> unitBlock;

    // The session's routines on the game main's runners: each steps only
    // while the session lives, so one left pending when the session goes
    // ends at its next step without running. Nothing is tagged with the
    // session's address: the next session may be given the same one.
    ScheduledCoroutine* StartTickRoutine(script::IEnumerator routine);
    ScheduledCoroutine* StartFrameRoutine(script::IEnumerator routine);
    // True until the destructor: for callbacks that may outlive the session
    // (a web answer, a timer), which hold a copy and test it first.
    std::shared_ptr<const bool> GetLifeToken() const { return alive; }

protected:
    virtual void Unused1() {}
    virtual void OnTickDriverCreated() {}
    virtual void OnInit() {}
    virtual void OnTick() {}
    virtual void OnRoundTimeUp() {}
    virtual void OnUnitEvent(script::Object*) {}
    virtual void OnEvent211() {}
    virtual void Unused8() {}
    virtual void OnAnyEvent(int32_t, script::ArrayOf<script::Object*>) {}
    virtual void Unused10() {}
    virtual void Unused11() {}
    virtual void OnEnded() {}
    // Every frame before the due ticks (the match sessions watch their link).
    virtual void OnFrameUpdate() {}

    void CreateTickDriver();
    // The battle's objects take their track ids: the object table registers
    // the globals, the session's state and the registry's units; the
    // frame-state blocks are laid out.
    void RegisterTrackedObjects();
    void ReleaseStateBlocks();
    script::IEnumerator IntroRoutine();
    script::IEnumerator HighlightRoutine(float countdown);
    std::vector<std::shared_ptr<PlayerController>> controllers;

private:
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Opens a battle of kind 1: the concrete session by variant, state 13, the
// set-up; the session becomes the current one. A factory makes the session
// of a variant (null: none).
using BattleSessionFactory = BattleSession* (*)(const BattleStartRecord& record);
void SetBattleSessionFactory(BattleSessionFactory factory);
void StartBattle(const BattleStartRecord& record);
void SetUpBattle(const BattleStartRecord& record, BattleSession& session);

} // namespace zz::game
