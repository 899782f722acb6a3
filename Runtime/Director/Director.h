#pragma once

// The director: one DirectorGraph per playing player, its time advanced at
// hook 30 (frame-updated graphs) or 33 (stage 0, fixed steps), its prepare
// walk run in one of seven stage passes (hooks 36, 41, 51, 54, 56, 67, 78),
// job-safe graphs on job workers, then the batch callbacks players asked
// for. Graph additions made during a pass, removals and node destruction are
// deferred through lock-free stacks and done at the start of the next pass.

#include <cstdint>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Memory/DynamicArray.h"

class DirectorPlayer;
struct DirectorGraph;

enum
{
    kDirectorStageCount = 7,
    kDirectorUpdateManual = 3,
};

struct StageEntry
{
    DirectorGraph* graph;
    DirectorPlayer* player;
    int32_t port;
    Playable* root;
    uint64_t lastHash;
};

typedef void (*StageCallbackFunction)(dynamic_array<StageEntry>& entries);

struct StageCallback
{
    StageCallbackFunction function;
    dynamic_array<StageEntry> entries{kMemDynamicArray};
};

struct StageCallbackRequest
{
    StageCallbackFunction function;
    int32_t stage;
};

struct DirectorGraph
{
    int32_t updateMode = 1;
    dynamic_array<DirectorPlayer*> players{kMemDynamicArray};
    dynamic_array<Playable*> roots{kMemDynamicArray};
    dynamic_array<uint64_t> hashes{kMemDynamicArray};
    dynamic_array<int32_t> ports{kMemDynamicArray};
    FrameInfo frameInfo;
    uint8_t jobSafe = 1;
    uint32_t graphFlags = 0;
    PlayableScriptObject playerData = nullptr;
    int32_t stage = 2;
    uint8_t registered = 0;
    uint8_t releasePending = 0;
    uint32_t playerDataGCHandle = 0;
};

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void BindRoot(DirectorGraph& graph, Playable* root, DirectorPlayer* player, int port, PlayableScriptObject playerData);
    void RegisterGraph(DirectorGraph& graph);
    void AddGraph(DirectorGraph& graph);
    void ReleaseGraph(DirectorGraph& graph);
    void TakeGraphOffLists(DirectorGraph& graph);
    // Drops every single-player frame-step graph of the player at once.
    void RemovePlayer(DirectorPlayer* player);

    void FrameTimeStep();
    void FixedTimeStep();
    void StagePass(int stage);
    void ExitPlayMode();

    bool IsInStagePass() const { return m_InStagePass != 0; }
    const dynamic_array<StageEntry>& GetJobList(int stage) const { return m_JobLists[stage]; }
    const dynamic_array<StageEntry>& GetMainList(int stage) const { return m_MainLists[stage]; }
    const std::vector<StageCallback>& GetStageCallbacks(int stage) const { return m_Callbacks[stage]; }
    const dynamic_array<DirectorGraph*>& GetFrameStepList() const { return m_FrameStepList; }
    const dynamic_array<DirectorGraph*>& GetFixedStepList() const { return m_FixedStepList; }

private:
    void InsertGraph(DirectorGraph& graph);
    void DrainPendingAdditions();
    void DrainPendingRemovals();
    void ForgetDestroyedRoots();
    static void ForgetRootsBeforeFree(void* manager);
    void StepList(dynamic_array<DirectorGraph*>& list, float scaled, float unscaled, bool fixedStep);

    dynamic_array<StageEntry> m_JobLists[kDirectorStageCount];
    dynamic_array<StageEntry> m_MainLists[kDirectorStageCount];
    std::vector<StageCallback> m_Callbacks[kDirectorStageCount];
    dynamic_array<DirectorGraph*> m_FrameStepList{kMemDirector};
    dynamic_array<DirectorGraph*> m_FixedStepList{kMemDirector};
    uint8_t m_InStagePass = 0;
};

// Made by the initialize callbacks (order 0), destroyed by the cleanup ones;
// suites without them call CreateDirectorManager and DestroyDirectorManager.
DirectorManager& GetDirectorManager();
DirectorManager* GetDirectorManagerPtr();
void CreateDirectorManager();
void DestroyDirectorManager();

void StepGraphTime(DirectorGraph& graph, float dt);
void PrepareEntry(StageEntry& entry);
// The callback DirectorPlayer requests for stage 2.
void ProcessStageEntries(dynamic_array<StageEntry>& entries);

// The base of components that play a graph (persistent type id 320,
// abstract). It binds one root node; its graph lives while it plays.
class DirectorPlayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(DirectorPlayer)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit DirectorPlayer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(label, mode)
    {
    }
    ~DirectorPlayer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    virtual void RequestStageCallbacks(std::vector<StageCallbackRequest>& list);
    virtual void OnGraphTopologyChanged(const FrameInfo& info, Playable* root, int32_t port) {}
    virtual int32_t GetUpdateMode() const { return 1; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(PlayableHandleRecord* handle, int32_t version, PlayableScriptObject playerData);
    virtual void Stop();
    virtual void ApplyStage();

    DirectorGraph* GetGraph() const { return m_Graph; }

private:
    DirectorGraph* m_Graph = nullptr;
};

template <class TransferFunction> void DirectorPlayer::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Align();
}
