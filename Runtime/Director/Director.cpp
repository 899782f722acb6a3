#include "Runtime/Director/Director.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
DirectorManager* g_Manager = nullptr;
AtomicStack g_PendingAdditions;
AtomicStack g_PendingRemovals;
// Spent entries of the two graph stacks, recycled (a stale popper may still
// read one).
AtomicStack g_GraphEntryFreeList;
float g_ScaledDelta = 0.0f;
float g_UnscaledDelta = 0.0f;

void PushGraph(AtomicStack& stack, DirectorGraph* graph)
{
    AtomicNode* entry = g_GraphEntryFreeList.Pop();
    if (entry == nullptr)
        entry = NewWithLabel<AtomicNode>(kMemDirector);
    entry->SetData(0, graph);
    stack.Push(entry);
}

DirectorGraph* PopGraph(AtomicStack& stack)
{
    AtomicNode* entry = stack.Pop();
    if (entry == nullptr)
        return nullptr;
    DirectorGraph* graph = static_cast<DirectorGraph*>(entry->GetData(0));
    g_GraphEntryFreeList.Push(entry);
    return graph;
}

void FreeGraph(DirectorGraph* graph)
{
    DeleteObjectWithLabel(graph, kMemDirector);
}

bool PlayMode()
{
    return GetLoopPlayModeFlag();
}

void HookFrameTimeStep()
{
    if (g_Manager != nullptr)
        g_Manager->FrameTimeStep();
}
void HookFixedTimeStep()
{
    if (g_Manager != nullptr && PlayMode())
        g_Manager->FixedTimeStep();
}
template <int Stage, bool NeedsPlayMode> void HookStage()
{
    if (g_Manager != nullptr && (!NeedsPlayMode || PlayMode()))
        g_Manager->StagePass(Stage);
}
void HookStage6()
{
    if (g_Manager != nullptr && IsGfxDevicePresent() && GetGfxDevice().IsValidState())
        g_Manager->StagePass(6);
}

struct HookSlot
{
    int slot;
    PlayerLoopHook hook;
};
const HookSlot kDirectorHooks[] = {
    {30, &HookFrameTimeStep},          {33, &HookFixedTimeStep},          {36, &HookStage<0, true>},
    {41, &HookStage<1, true>},         {51, &HookStage<2, false>},        {54, &HookStage<3, true>},
    {56, &HookStage<4, true>},         {67, &HookStage<5, false>},        {78, &HookStage6},
};

void InitializeDirector(void*)
{
    CreateDirectorManager();
}
void CleanupDirector(void*)
{
    DestroyDirectorManager();
}
RegisterInitializeCleanup s_RegisterDirector(&InitializeDirector, &CleanupDirector, 0);

struct StepJobData
{
    DirectorGraph* const* graphs;
    float scaled;
    float unscaled;
    bool fixedStep;
};

void StepJob(void* userData, unsigned index)
{
    const StepJobData& data = *static_cast<const StepJobData*>(userData);
    DirectorGraph& graph = *data.graphs[index];
    float dt = data.scaled;
    if (!data.fixedStep)
        dt = graph.updateMode == 0 || graph.updateMode == 1 ? data.scaled
             : graph.updateMode == 2                         ? data.unscaled
                                                             : 0.0f;
    StepGraphTime(graph, dt);
}

void PrepareJob(void* userData, unsigned index)
{
    PrepareEntry(static_cast<StageEntry*>(userData)[index]);
}

// A root whose destruction was asked for is freed by the drain that follows:
// its entries forget it first, so no later walk reaches freed memory.
bool DestroyRequested(const Playable* node)
{
    return node != nullptr && (node->GetInternalFlags() & kPlayableDestroyRequested) != 0;
}

void ForgetDestroyedRoots(dynamic_array<StageEntry>& list)
{
    for (StageEntry& entry : list)
        if (DestroyRequested(entry.root))
            entry.root = nullptr;
}

void RemoveGraphEntries(dynamic_array<StageEntry>& list, const DirectorGraph* graph)
{
    for (size_t i = 0; i < list.size();)
        if (list[i].graph == graph)
            list.erase_swap_back(list.begin() + i);
        else
            ++i;
}

bool RemoveGraphPointer(dynamic_array<DirectorGraph*>& list, const DirectorGraph* graph)
{
    bool found = false;
    for (size_t i = 0; i < list.size();)
        if (list[i] == graph)
        {
            list.erase_swap_back(list.begin() + i);
            found = true;
        }
        else
            ++i;
    return found;
}
} // namespace

// ---- manager life ----

DirectorManager& GetDirectorManager()
{
    return *g_Manager;
}

DirectorManager* GetDirectorManagerPtr()
{
    return g_Manager;
}

void CreateDirectorManager()
{
    if (g_Manager != nullptr)
        return;
    g_Manager = NewWithLabel<DirectorManager>(kMemDirector);
}

void DestroyDirectorManager()
{
    if (g_Manager == nullptr)
        return;
    DeleteObjectWithLabel(g_Manager, kMemDirector);
    g_Manager = nullptr;
}

DirectorManager::DirectorManager()
{
    for (auto& list : m_JobLists)
        list = dynamic_array<StageEntry>(kMemDirector);
    for (auto& list : m_MainLists)
        list = dynamic_array<StageEntry>(kMemDirector);
    FillPlayableHandleRecords();
    for (const HookSlot& hook : kDirectorHooks)
        PlayerLoopHooks[hook.slot] = hook.hook;
}

DirectorManager::~DirectorManager()
{
    for (const HookSlot& hook : kDirectorHooks)
        if (PlayerLoopHooks[hook.slot] == hook.hook)
            PlayerLoopHooks[hook.slot] = nullptr;
    DrainPendingRemovals();
    // Released graphs among them were freed with the removals; the others
    // belong to their players.
    while (PopGraph(g_PendingAdditions) != nullptr)
    {
    }
    FreePlayableDestroyQueue();
    GetPlayableConnectionPool().Shutdown();
    FreePlayableHandleRecords();
    while (AtomicNode* entry = g_GraphEntryFreeList.Pop())
        DeleteObjectWithLabel(entry, kMemDirector);
    ClearPlayableScriptMethods();
}

// ---- graphs ----

void StepGraphTime(DirectorGraph& graph, float dt)
{
    graph.graphFlags = 0;
    TimeManager* time = GetTimeManagerPtr();
    graph.frameInfo.timeScale = time != nullptr ? time->GetTimeScale() : 1.0f;
    graph.frameInfo.updateId += 1;
    graph.frameInfo.lastTime = graph.frameInfo.time;
    graph.frameInfo.time += double(dt);
}

void DirectorManager::BindRoot(DirectorGraph& graph, Playable* root, DirectorPlayer* player, int port,
                               PlayableScriptObject playerData)
{
    if (root == nullptr)
    {
        LogErrorF("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        LogErrorF("The player you are trying to bind is null.");
        return;
    }
    graph.players.push_back(player);
    if (port < 0)
        port = root->GetOutputCount() - 1;
    graph.ports.push_back(port);
    graph.roots.push_back(root);
    graph.frameInfo.updateId = 0;
    PlayableScriptBridge& bridge = GetPlayableScriptBridge();
    if (graph.playerDataGCHandle != 0 && bridge.unpin != nullptr)
        bridge.unpin(graph.playerDataGCHandle);
    graph.playerDataGCHandle = playerData != nullptr && bridge.pin != nullptr ? bridge.pin(playerData) : 0;
    PlayableVisitor visitor = {&PlayablePrepareVisit, 1, 0, 1};
    PlayableTraversal::Walk(visitor, graph.frameInfo, root, nullptr, nullptr, nullptr, nullptr, 1.0f);
    graph.jobSafe = visitor.allJobSafe;
    graph.hashes.push_back(visitor.topologyHash);
}

void DirectorManager::RegisterGraph(DirectorGraph& graph)
{
    if (graph.registered)
        return;
    PlayableScriptBridge& bridge = GetPlayableScriptBridge();
    graph.playerData = graph.playerDataGCHandle != 0 && bridge.getPinned != nullptr
                           ? bridge.getPinned(graph.playerDataGCHandle)
                           : nullptr;
    if (graph.updateMode != kDirectorUpdateManual)
        AddGraph(graph);
    graph.registered = 1;
}

void DirectorManager::AddGraph(DirectorGraph& graph)
{
    if (m_InStagePass)
        PushGraph(g_PendingAdditions, &graph);
    else
        InsertGraph(graph);
}

void DirectorManager::ReleaseGraph(DirectorGraph& graph)
{
    graph.releasePending = 1;
    PlayableScriptBridge& bridge = GetPlayableScriptBridge();
    if (graph.playerDataGCHandle != 0 && bridge.unpin != nullptr)
        bridge.unpin(graph.playerDataGCHandle);
    graph.playerDataGCHandle = 0;
    graph.playerData = nullptr;
    if (graph.registered)
    {
        PushGraph(g_PendingRemovals, &graph);
        graph.registered = 0;
    }
    else
    {
        // Never listed (manual mode or never registered): nothing will take
        // it off a list, so nothing would ever free it.
        PushGraph(g_PendingRemovals, &graph);
    }
}

void DirectorManager::InsertGraph(DirectorGraph& graph)
{
    (graph.stage != 0 ? m_FrameStepList : m_FixedStepList).push_back(&graph);
    const int stage = std::clamp(graph.stage, 0, kDirectorStageCount - 1);
    std::vector<StageCallbackRequest> requests;
    for (size_t i = 0; i < graph.players.size(); ++i)
    {
        StageEntry entry = {&graph, graph.players[i], graph.ports[i], graph.roots[i], graph.hashes[i]};
        (graph.jobSafe ? m_JobLists[stage] : m_MainLists[stage]).push_back(entry);
        requests.clear();
        graph.players[i]->RequestStageCallbacks(requests);
        for (const StageCallbackRequest& request : requests)
        {
            if (request.stage < 0 || request.stage >= kDirectorStageCount)
                continue;
            std::vector<StageCallback>& callbacks = m_Callbacks[request.stage];
            auto found = std::find_if(callbacks.begin(), callbacks.end(),
                                      [&](const StageCallback& c) { return c.function == request.function; });
            if (found == callbacks.end())
            {
                callbacks.push_back(StageCallback{request.function, dynamic_array<StageEntry>(kMemDynamicArray)});
                found = callbacks.end() - 1;
            }
            found->entries.push_back(entry);
        }
    }
}

void DirectorManager::TakeGraphOffLists(DirectorGraph& graph)
{
    const bool onFrame = RemoveGraphPointer(m_FrameStepList, &graph);
    const bool onFixed = RemoveGraphPointer(m_FixedStepList, &graph);
    if (!onFrame && !onFixed)
        return;
    const int stage = std::clamp(graph.stage, 0, kDirectorStageCount - 1);
    RemoveGraphEntries(m_MainLists[stage], &graph);
    RemoveGraphEntries(m_JobLists[stage], &graph);
    for (auto& callbacks : m_Callbacks)
        for (StageCallback& callback : callbacks)
            RemoveGraphEntries(callback.entries, &graph);
}

void DirectorManager::RemovePlayer(DirectorPlayer* player)
{
    for (size_t i = 0; i < m_FrameStepList.size();)
    {
        DirectorGraph* graph = m_FrameStepList[i];
        if (graph->players.size() == 1 && graph->players[0] == player)
        {
            // The graph record stays on the pending-removal stack; taking it
            // off now keeps the passes from reaching the dying player.
            TakeGraphOffLists(*graph);
            continue;
        }
        ++i;
    }
}

void DirectorManager::DrainPendingAdditions()
{
    while (DirectorGraph* graph = PopGraph(g_PendingAdditions))
    {
        if (graph->releasePending)
        {
            // Released before it was ever inserted.
            continue;
        }
        InsertGraph(*graph);
    }
}

void DirectorManager::ForgetRootsBeforeFree(void* manager)
{
    static_cast<DirectorManager*>(manager)->ForgetDestroyedRoots();
}

void DirectorManager::ForgetDestroyedRoots()
{
    for (int stage = 0; stage < kDirectorStageCount; ++stage)
    {
        ::ForgetDestroyedRoots(m_JobLists[stage]);
        ::ForgetDestroyedRoots(m_MainLists[stage]);
        for (StageCallback& callback : m_Callbacks[stage])
            ::ForgetDestroyedRoots(callback.entries);
    }
    for (dynamic_array<DirectorGraph*>* list : {&m_FrameStepList, &m_FixedStepList})
        for (DirectorGraph* graph : *list)
            for (Playable*& root : graph->roots)
                if (DestroyRequested(root))
                    root = nullptr;
}

void DirectorManager::DrainPendingRemovals()
{
    while (DirectorGraph* graph = PopGraph(g_PendingRemovals))
    {
        TakeGraphOffLists(*graph);
        if (graph->releasePending)
            FreeGraph(graph);
    }
}

// ---- steps and passes ----

void DirectorManager::StepList(dynamic_array<DirectorGraph*>& list, float scaled, float unscaled, bool fixedStep)
{
    StepJobData data = {list.data(), scaled, unscaled, fixedStep};
    JobFence fence;
    ScheduleJobForEach(fence, &StepJob, &data, int(list.size()));
    SyncJobFence(fence);
}

void DirectorManager::FrameTimeStep()
{
    GetPlayableConnectionPool().Replenish();
    if (m_FrameStepList.empty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    g_ScaledDelta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    g_UnscaledDelta = time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
    StepList(m_FrameStepList, g_ScaledDelta, g_UnscaledDelta, false);
}

void DirectorManager::FixedTimeStep()
{
    if (m_FixedStepList.empty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    StepList(m_FixedStepList, dt, dt, true);
}

void PrepareEntry(StageEntry& entry)
{
    if (entry.root == nullptr)
        return;
    PlayableVisitor visitor = {&PlayablePrepareVisit, 1, 0, 1};
    DirectorGraph& graph = *entry.graph;
    PlayableTraversal::Walk(visitor, graph.frameInfo, entry.root, nullptr, nullptr, nullptr, nullptr, 1.0f);
    if (visitor.topologyHash != entry.lastHash)
    {
        graph.graphFlags |= 1u;
        entry.player->OnGraphTopologyChanged(graph.frameInfo, entry.root, entry.port);
        entry.lastHash = visitor.topologyHash;
    }
}

void DirectorManager::StagePass(int stage)
{
    if (stage < 0 || stage >= kDirectorStageCount)
        return;
    DrainPendingAdditions();
    DrainPendingRemovals();
    ForgetDestroyedRoots();
    DrainPendingPlayableDestroys(&ForgetRootsBeforeFree, this);
    m_InStagePass = 1;
    dynamic_array<StageEntry>& jobs = m_JobLists[stage];
    JobFence fence;
    if (!jobs.empty())
        ScheduleJobForEach(fence, &PrepareJob, jobs.data(), int(jobs.size()));
    dynamic_array<StageEntry>& main = m_MainLists[stage];
    for (size_t i = 0; i < main.size(); ++i)
        PrepareEntry(main[i]);
    SyncJobFence(fence);
    std::vector<StageCallback>& callbacks = m_Callbacks[stage];
    for (size_t i = 0; i < callbacks.size(); ++i)
        callbacks[i].function(callbacks[i].entries);
    m_InStagePass = 0;
}

void DirectorManager::ExitPlayMode()
{
    DrainPendingRemovals();
    ForgetDestroyedRoots();
    DrainPendingPlayableDestroys(&ForgetRootsBeforeFree, this);
    ClearPlayableScriptMethods();
}

void ProcessStageEntries(dynamic_array<StageEntry>& entries)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        StageEntry& entry = entries[i];
        PlayableVisitor visitor = {&PlayableProcessVisit, 1, 0, 0};
        PlayableTraversal::Walk(visitor, entry.graph->frameInfo, entry.root, nullptr, entry.player,
                                reinterpret_cast<void*>(intptr_t(entry.port)), entry.graph->playerData, 1.0f);
    }
}

// ---- DirectorPlayer ----

IMPLEMENT_OBJECT_SERIALIZE(DirectorPlayer)

void DirectorPlayer::RegisterClass()
{
    RegisterObjectClass<DirectorPlayer, Behaviour>("DirectorPlayer", "", 320, true);
}

DirectorPlayer::~DirectorPlayer()
{
    // A player destroyed without its cleanup still must not leave its graph
    // listed.
    if (m_Graph != nullptr && g_Manager != nullptr)
    {
        g_Manager->RemovePlayer(this);
        g_Manager->ReleaseGraph(*m_Graph);
        m_Graph = nullptr;
    }
}

void DirectorPlayer::CleanupOnDestroy()
{
    if (g_Manager != nullptr)
    {
        g_Manager->RemovePlayer(this);
        if (m_Graph != nullptr)
            g_Manager->ReleaseGraph(*m_Graph);
    }
    m_Graph = nullptr;
    Behaviour::CleanupOnDestroy();
}

void DirectorPlayer::RequestStageCallbacks(std::vector<StageCallbackRequest>& list)
{
    list.push_back({&ProcessStageEntries, 2});
}

void DirectorPlayer::SetTime(double time)
{
    if (m_Graph != nullptr)
        m_Graph->frameInfo.time = time;
}

double DirectorPlayer::GetTime() const
{
    return m_Graph != nullptr ? m_Graph->frameInfo.time : 0.0;
}

void DirectorPlayer::Play(PlayableHandleRecord* handle, int32_t, PlayableScriptObject playerData)
{
    Stop();
    if (g_Manager == nullptr)
        return;
    m_Graph = NewWithLabel<DirectorGraph>(kMemDirector);
    m_Graph->updateMode = GetUpdateMode();
    ApplyStage();
    g_Manager->BindRoot(*m_Graph, handle != nullptr ? handle->target : nullptr, this, -1, playerData);
    g_Manager->RegisterGraph(*m_Graph);
}

void DirectorPlayer::Stop()
{
    if (m_Graph != nullptr && g_Manager != nullptr)
        g_Manager->ReleaseGraph(*m_Graph);
    m_Graph = nullptr;
}

void DirectorPlayer::ApplyStage()
{
    if (m_Graph != nullptr && !m_Graph->registered)
        m_Graph->stage = 2;
}
