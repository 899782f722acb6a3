#pragma once

// SubstanceSystem: the one owner of the procedural-texture kit's engine
// context, the worker thread "ZazavSubstanceThread" that links packages and
// computes textures, and the three command queues between them:
//   request (main -> worker, handed over whole when the worker is idle),
//   working (the batch the worker runs), result (worker -> main, under the
//   result-queue lock so a generation's results arrive all or none).
// The worker never touches engine objects: it reads snapshots, and fetches
// texture pixels only through the texture-input handshake, which the main
// thread serves in Update (or WaitForAll).

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Shaders/Procedural/SubstanceTypes.h"

class ProceduralMaterial;

enum SubstanceCommandKind : uint32_t
{
    kSubstanceAddHandleUser = 0,
    kSubstanceIdleBudget = 1,
    kSubstanceError = 2,
    kSubstanceLinkPending = 3,
    kSubstanceGenerate = 6,
    kSubstanceRelink = 7,
    kSubstanceQueueLink = 8,
    kSubstanceLinked = 9,
    kSubstanceReleaseHandle = 10,
    kSubstanceApplySnapshot = 11,
    kSubstanceOutput = 12,
    kSubstanceFence = 13,
};

struct SubstanceCommand
{
    uint32_t kind = 0;
    // A pointer or kit handle, or an id and a second value.
    void* pointer = nullptr;
    int32_t id = 0;
    uint32_t value = 0;
    uint8_t extra[16] = {};
};

class SubstanceSystem
{
public:
    static void Create();
    static void Destroy();
    static SubstanceSystem* Get();

    void Update(bool inWait);
    void WaitForAll();
    bool IsBusy() const;

    void QueueSubstance(ProceduralMaterial& material, bool releaseMode);
    void QueueLink(ProceduralMaterial& material);
    void RegisterAnimated(ProceduralMaterial& material);
    void UnregisterAnimated(int32_t id);
    void PostResult(const SubstanceCommand& command, bool locked);
    // Error command for the material (message cut to fit the payload).
    void PostError(int32_t materialID, const char* message, uint32_t code);
    void ReleaseHandle(proctex::EngineHandle* handle);
    void SetMemoryBudget(SubstanceLinkedData& data, bool active, bool fromKit);
    void SelectBudgetHolder(SubstanceLinkedData* data);
    void RequestTextureInput(int32_t materialID, int32_t textureID, Image* image);
    void ServiceTextureInput();
    void ReleaseTextureInputs(proctex::EngineHandle* handle);
    void RemoveHandleUser(proctex::EngineHandle* handle, int32_t materialID);
    // Linked data whose last reference went on either thread: its users
    // entry is erased on the main thread (the map is main-thread only).
    void ForgetHandle(proctex::EngineHandle* handle);
    void ClearBudgetHolder(SubstanceLinkedData* data);

    proctex::EngineContext* GetContext() const { return m_Context; }
    ProceduralMaterialData* GetCurrentSnapshot() const { return m_Current; }
    std::map<uint32_t, ProceduralTextureDesc>& GetOutputMap() { return m_OutputMap; }
    std::map<int32_t, proctex::OutputRecord>& GetCurrentBuffers() { return m_CurrentBuffers; }
    const std::vector<int32_t>& GetAnimationList() const { return m_Animated; }
    int GetPendingUploads() const { return m_PendingUploads.load(); }
    bool IsWorkerBusy() const { return m_WorkerBusy.load() != 0; }
    size_t GetHandleUserCount(proctex::EngineHandle* handle) const;

    // Kit callbacks.
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* pointer);

    // The most materials whose results one Update applies.
    enum { kMaxMaterialsPerUpdate = 40 };

private:
    SubstanceSystem();
    ~SubstanceSystem();

    struct Queue
    {
        SubstanceCommand* items = nullptr;
        uint32_t count = 0;
        uint32_t capacity = 0;
        void Push(const SubstanceCommand& command);
        void Free();
    };

    static void* ThreadMain(void* system);
    void ProcessCommands(Queue& queue, bool worker);
    void RunCommand(SubstanceCommand& command, bool worker);
    void LinkPending();
    void Generate(ProceduralMaterialData* snapshot);
    ProceduralMaterial* ApplySnapshot(ProceduralMaterialData* snapshot);
    void LockResults();
    void UnlockResults();
    void UpdateAnimations();
    void ApplyResults();

    static void OnInputImage(proctex::EngineHandle* handle, uint32_t inputIndex, int width, int height,
                             int pixelFormat, void* user);
    static void* OnInputRelease(void* image);
    static void OnBudgetExceeded(proctex::EngineHandle* handle, void* user);
    static void OnOutputCompleted(proctex::EngineHandle* handle, uint32_t outputIndex, void* user);

    proctex::EngineContext* m_Context = nullptr;
    std::map<uint32_t, ProceduralTextureDesc> m_OutputMap;
    Semaphore m_WorkSemaphore;
    Semaphore m_HandshakeSemaphore;
    std::atomic<int32_t> m_PendingCommands{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    Queue m_Request, m_Working, m_Result;
    std::atomic<int32_t> m_ResultLock{0};
    std::atomic<int32_t> m_Waiter{0};
    std::atomic<int32_t> m_PendingLinks{0};
    std::vector<ProceduralMaterialData*> m_LinkList;
    ProceduralMaterialData* m_Current = nullptr;
    std::map<int32_t, proctex::OutputRecord> m_CurrentBuffers;
    std::map<int32_t, std::vector<std::pair<int32_t, proctex::OutputRecord>>> m_Finished;
    std::atomic<int32_t> m_PendingUploads{0};
    std::atomic<int32_t> m_PendingFlushes{0};
    int32_t m_RequestMaterial = 0;
    int32_t m_RequestTexture = 0;
    Image* m_RequestImage = nullptr;
    std::atomic<int32_t> m_RequestFlag{0};
    std::vector<int32_t> m_Animated;
    std::atomic<SubstanceLinkedData*> m_BudgetHolder{nullptr};
    Thread m_Thread;
    std::atomic<int32_t> m_Quit{0};
    int m_ProcessorUsage = 1;
    std::map<proctex::EngineHandle*, std::set<int32_t>> m_HandleUsers;
    bool m_InWait = false;
};

// The linker pass over a batch of snapshots (worker).
void PackSubstances(std::vector<ProceduralMaterialData*>& list);
