/*
 * Runs the procedural-texture kit on a worker thread and passes work between it and the main
 * thread. QueueSubstance and QueueLink put copies of a material into m_Request; Update swaps that
 * queue with m_Working while the worker is idle, and answers return through m_Result under a lock.
 * Generated pixels wait in m_Finished until ApplyResults uploads them and sends a fence to the
 * worker. Three pending counters tell WaitForAll when this chain has drained. Update must keep
 * running on the main thread, because the worker may sleep until it collects results or delivers a
 * texture input.
 */
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/ResourceScriptLoads.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Threads/ThreadUtility.h"

// Sections: creation; queues; worker; main-thread update; queueing;
// budgets; texture-input handshake; kit callbacks.

namespace
{
// Set by Create and cleared by Destroy before the destructor runs, so the hooks and Get() already
// see null during tear-down.
SubstanceSystem* g_System = nullptr;

// Erasing a handle's users is main-thread work; the worker posts it.
const uint32_t kSubstanceForgetHandle = 14;

// Adapter through which the preload code polls and pumps the system. It is a static object that
// outlives the system, so both working methods check g_System first.
class LoadIntegration : public ProceduralMaterialManager
{
public:
    bool HasPendingWork() override { return g_System != nullptr && g_System->IsBusy(); }
    void ProcessMainThreadWork(bool stopping) override
    {
        if (g_System != nullptr)
            g_System->Update(stopping);
    }
    void AddRunningLoad() override {}
};
LoadIntegration g_LoadIntegration;

void FrameHook()
{
    if (g_System != nullptr)
        g_System->Update(false);
}

void WaitHook()
{
    if (g_System != nullptr)
        g_System->WaitForAll();
}

// Normal maps stored with X in alpha and Y in green.
void UnpackNormalMap(ImageReference& image)
{
    UnpackNormalMapAG(image);
}

// The kit's rows run top to bottom, texture rows bottom to top.
void FlipRows(ImageReference& image)
{
    image.FlipVertical();
}

// The out-of-memory message prints with %d, so a request of 3 GB is reported as 2147483647 instead
// of a negative number.
int ClampToInt(size_t size)
{
    return size > size_t(INT_MAX) ? INT_MAX : int(size);
}

// Commands carry instance ids, not pointers, because a material can be destroyed while its work is
// under way. A missing object and one of another type both give null.
ProceduralMaterial* FindMaterial(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<ProceduralMaterial>() ? static_cast<ProceduralMaterial*>(o) : nullptr;
}
} // namespace

// ---- creation ----
SubstanceSystem::SubstanceSystem()
{
    // The context gets this object as its user value, which is how the static callbacks find their
    // way back to the system.
    proctex::EngineContextCreate(this, proctex::kEngineVersion, 0, &m_Context);
    if (m_Context != nullptr)
    {
        proctex::EngineSetCallback(m_Context, proctex::kCallbackAllocate, reinterpret_cast<void*>(&OnMalloc));
        proctex::EngineSetCallback(m_Context, proctex::kCallbackFree, reinterpret_cast<void*>(&OnFree));
        proctex::EngineSetCallback(m_Context, proctex::kCallbackInputImage, reinterpret_cast<void*>(&OnInputImage));
        proctex::EngineSetCallback(m_Context, proctex::kCallbackInputRelease,
                                   reinterpret_cast<void*>(&OnInputRelease));
        proctex::EngineSetCallback(m_Context, proctex::kCallbackBudgetExceeded,
                                   reinterpret_cast<void*>(&OnBudgetExceeded));
        proctex::EngineSetCallback(m_Context, proctex::kCallbackOutputCompleted,
                                   reinterpret_cast<void*>(&OnOutputCompleted));
    }
    m_Thread.SetName("ZazavSubstanceThread");
    // The thread starts after the callbacks are registered, and it sleeps on m_WorkSemaphore until
    // Update hands it a first batch.
    m_Thread.Run(&ThreadMain, this);
    m_Thread.SetPriority(0);
}

SubstanceSystem::~SubstanceSystem()
{
    // The flag has to be set before the signal, because ThreadMain reads it right after waking.
    // Once the thread has exited, the queues below can be read without the result lock.
    m_Quit.store(1);
    m_WorkSemaphore.Signal();
    m_Thread.WaitForExit(false);
    m_HandleUsers.clear();
    // Whatever never came back: snapshots and pixel buffers.
    for (Queue* q : {&m_Request, &m_Working, &m_Result})
    {
        // A command owns what its pointer or payload refers to, and the kind says how to free it.
        // m_Working can still hold a batch if the worker saw the quit flag before running it.
        for (uint32_t i = 0; i < q->count; ++i)
        {
            SubstanceCommand& c = q->items[i];
            if (c.kind == kSubstanceIdleBudget || c.kind == kSubstanceGenerate || c.kind == kSubstanceQueueLink ||
                c.kind == kSubstanceLinked || c.kind == kSubstanceApplySnapshot)
                DeleteProceduralMaterialData(static_cast<ProceduralMaterialData*>(c.pointer));
            else if (c.kind == kSubstanceOutput)
            {
                proctex::OutputRecord r;
                std::memcpy(&r, c.extra, sizeof(r));
                OnFree(r.buffer);
            }
            else if (c.kind == kSubstanceReleaseHandle)
                proctex::EngineHandleRelease(static_cast<proctex::EngineHandle*>(c.pointer));
        }
        q->Free();
    }
    // Snapshots that were collected for a link which never ran.
    for (ProceduralMaterialData* s : m_LinkList)
        DeleteProceduralMaterialData(s);
    for (auto& entry : m_Finished)
        for (auto& output : entry.second)
            OnFree(output.second.buffer);
    // The context goes last, since the handles released above were created from it.
    proctex::EngineContextRelease(m_Context);
    m_Context = nullptr;
}

void SubstanceSystem::Create()
{
    if (g_System != nullptr)
        return;
    // Built with placement new in labelled memory, so Destroy has to call the destructor itself
    // and free with the same label.
    void* p = AllocateAligned(sizeof(SubstanceSystem), 16, kMemSubstance, kAllocateOptionNone, __FILE__, __LINE__);
    g_System = new (p) SubstanceSystem();
    GetPlayerFrameServices().proceduralMaterialIntegrate = &FrameHook;
    GetResourceScriptingHooks().waitForProceduralMaterialQueue = &WaitHook;
    GetPreloadServices().proceduralMaterialManager = &g_LoadIntegration;
}

void SubstanceSystem::Destroy()
{
    if (g_System == nullptr)
        return;
    GetPlayerFrameServices().proceduralMaterialIntegrate = nullptr;
    GetResourceScriptingHooks().waitForProceduralMaterialQueue = nullptr;
    // Another manager may have been installed since Create; it is left in place.
    if (GetPreloadServices().proceduralMaterialManager == &g_LoadIntegration)
        GetPreloadServices().proceduralMaterialManager = nullptr;
    SubstanceSystem* s = g_System;
    g_System = nullptr;
    s->~SubstanceSystem();
    FreeWithLabel(s, kMemSubstance);
}

SubstanceSystem* SubstanceSystem::Get()
{
    return g_System;
}

// ---- queues ----
void SubstanceSystem::Queue::Push(const SubstanceCommand& command)
{
    // Capacity grows 0, 1, 2, 4, 8 and so on. The elements are moved with memcpy, so
    // SubstanceCommand must stay plain data. There is no locking here: m_Request belongs to the
    // main thread, m_Working to the worker during a batch, and m_Result to whoever holds the
    // result lock.
    if (count == capacity)
    {
        uint32_t grown = capacity == 0 ? 1 : capacity * 2;
        auto* bigger = static_cast<SubstanceCommand*>(
            AllocateAligned(sizeof(SubstanceCommand) * grown, 16, kMemSubstance, kAllocateOptionNone, __FILE__,
                            __LINE__));
        if (count != 0)
            std::memcpy(static_cast<void*>(bigger), items, sizeof(SubstanceCommand) * count);
        if (items != nullptr)
            FreeWithLabel(items, kMemSubstance);
        items = bigger;
        capacity = grown;
    }
    items[count++] = command;
}

// Leaves an empty queue that Push can grow again from nothing.
void SubstanceSystem::Queue::Free()
{
    if (items != nullptr)
        FreeWithLabel(items, kMemSubstance);
    items = nullptr;
    count = capacity = 0;
}

// Pass true to have the lock taken here, and false when the caller already holds it, as Generate
// does. The lock is not recursive, so true while holding it would block the thread on itself. The
// counter rises before the unlock, so the main thread cannot count the command off first.
void SubstanceSystem::PostResult(const SubstanceCommand& command, bool locked)
{
    if (locked)
        LockResults();
    m_Result.Push(command);
    m_PendingCommands.fetch_add(1);
    if (locked)
        UnlockResults();
}

// Defers the log call to the main thread, where the material's name can be looked up by id. A
// material that is gone by then is printed as INVALID.
void SubstanceSystem::PostError(int32_t materialID, const char* message, uint32_t code)
{
    SubstanceCommand c;
    c.kind = kSubstanceError;
    c.id = materialID;
    c.value = code;
    // The payload holds a pointer to the static text.
    c.pointer = const_cast<char*>(message);
    PostResult(c, true);
}

// Tries to change the lock from 0 to 1 and sleeps on failure. Update wakes the sleeper after
// releasing the lock, and UnlockResults by itself does not signal. If m_Waiter is raised just
// after Update has looked at it, the wake-up comes with a later Update.
void SubstanceSystem::LockResults()
{
    int32_t expected = 0;
    while (!m_ResultLock.compare_exchange_strong(expected, 1))
    {
        m_Waiter.store(1);
        m_HandshakeSemaphore.WaitForSignal();
        // A failed exchange has overwritten this with the value it found, 1. Without the reset the
        // next try would succeed on a lock that is still held.
        expected = 0;
    }
}

void SubstanceSystem::UnlockResults()
{
    m_ResultLock.store(0);
}

void SubstanceSystem::ProcessCommands(Queue& queue, bool worker)
{
    for (uint32_t i = 0; i < queue.count; ++i)
    {
        RunCommand(queue.items[i], worker);
        // Counted off after the command has run, so IsBusy stays true meanwhile and any follow-up
        // command is already counted.
        m_PendingCommands.fetch_sub(1);
    }
    // A burst of more than 32 commands gives its memory back; a smaller batch keeps the array for
    // reuse.
    if (queue.count > 32)
        queue.Free();
    else
        queue.count = 0;
}

// Serves both threads. The queue a command was pushed to decides where it runs: m_Request commands
// reach the worker through m_Working, and m_Result commands run in Update on the main thread. A
// new kind must be posted to the queue whose thread owns the state it touches.
void SubstanceSystem::RunCommand(SubstanceCommand& c, bool worker)
{
    switch (c.kind)
    {
    case kSubstanceAddHandleUser:
        m_HandleUsers[static_cast<proctex::EngineHandle*>(c.pointer)].insert(c.id);
        break;
    case kSubstanceIdleBudget:
    {
        // The snapshot is here to carry the linked data across to the worker, and is deleted once
        // the budget is set.
        auto* snapshot = static_cast<ProceduralMaterialData*>(c.pointer);
        if (snapshot->linkedData != nullptr && snapshot->linkedData->handle != nullptr)
            SetMemoryBudget(*snapshot->linkedData, false, false);
        DeleteProceduralMaterialData(snapshot);
        break;
    }
    case kSubstanceError:
    {
        ProceduralMaterial* m = FindMaterial(c.id);
        LogFormatted(kLogError, m != nullptr ? m->GetInstanceID() : 0, "%s Material(%s) Error Code (%u)",
                     static_cast<const char*>(c.pointer), m != nullptr ? m->GetName() : "INVALID", c.value);
        break;
    }
    case kSubstanceLinkPending: LinkPending(); break;
    case kSubstanceGenerate: Generate(static_cast<ProceduralMaterialData*>(c.pointer)); break;
    case kSubstanceRelink:
        // LinkPending posts this behind the batch's kSubstanceLinked commands, so the idle budget
        // is requested after their generations.
        if (ProceduralMaterial* m = FindMaterial(c.id))
            QueueSubstance(*m, true);
        break;
    case kSubstanceQueueLink: m_LinkList.push_back(static_cast<ProceduralMaterialData*>(c.pointer)); break;
    case kSubstanceLinked:
        // The link result has to be applied first: QueueSubstance then finds the engine handle in
        // the material and queues a generation, where it would otherwise queue another link.
        if (ProceduralMaterial* m = ApplySnapshot(static_cast<ProceduralMaterialData*>(c.pointer)))
            QueueSubstance(*m, false);
        break;
    case kSubstanceReleaseHandle: proctex::EngineHandleRelease(static_cast<proctex::EngineHandle*>(c.pointer)); break;
    case kSubstanceApplySnapshot: ApplySnapshot(static_cast<ProceduralMaterialData*>(c.pointer)); break;
    case kSubstanceOutput:
    {
        // The output record travels as raw bytes in the command. From here m_Finished owns its
        // pixel buffer, and m_PendingUploads rises before this command is counted off, so IsBusy
        // does not drop in between.
        proctex::OutputRecord r;
        std::memcpy(&r, c.extra, sizeof(r));
        m_Finished[c.id].push_back({int32_t(c.value), r});
        m_PendingUploads.fetch_add(1);
        break;
    }
    case kSubstanceFence:
        // The worker does the waiting, so the main thread is not held up by the graphics device.
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            device->WaitOnCPUFence(c.value);
        m_PendingFlushes.fetch_sub(1);
        break;
    case kSubstanceForgetHandle: m_HandleUsers.erase(static_cast<proctex::EngineHandle*>(c.pointer)); break;
    default: break;
    }
    (void)worker;
}

// ---- worker ----
void* SubstanceSystem::ThreadMain(void* p)
{
    SubstanceSystem* s = static_cast<SubstanceSystem*>(p);
    while (s->m_Quit.load() == 0)
    {
        s->m_WorkSemaphore.WaitForSignal();
        // The destructor signals the same semaphore, so a wake-up may mean quit and not work.
        if (s->m_Quit.load() != 0)
            break;
        s->ProcessCommands(s->m_Working, true);
        // Hands m_Working back. Until this point Update must not swap the queues.
        s->m_WorkerBusy.exchange(0);
    }
    return nullptr;
}

// Links everything gathered by kSubstanceQueueLink in one go and returns each snapshot to the main
// thread, which then either just stores the result or also starts a generation.
void SubstanceSystem::LinkPending()
{
    if (m_LinkList.empty())
        return;
    PackSubstances(m_LinkList);
    bool relink = false;
    int32_t last = 0;
    const bool playing = GetPlayModeFlag();
    for (ProceduralMaterialData* s : m_LinkList)
    {
        SubstanceCommand c;
        c.pointer = s;
        const int lb = s->m_LoadingBehavior;
        // In play mode, behaviours 0 and 5 generate only on request. Such a material without
        // kProceduralGenerationRequested is linked and applied, and its first generation waits for
        // QueueSubstance.
        if (s->IsBroken() ||
            ((s->m_Flags & kProceduralGenerationRequested) == 0 && playing && (lb == 0 || lb == 5)))
            c.kind = kSubstanceApplySnapshot;
        else
        {
            c.kind = kSubstanceLinked;
            if (lb != 0 && lb != 5)
                relink = true;
        }
        last = s->materialInstanceID;
        PostResult(c, true);
    }
    if (relink)
    {
        SubstanceCommand c;
        c.kind = kSubstanceRelink;
        c.id = last;
        PostResult(c, true);
    }
    // The posted commands own the snapshots now, so the pointers are dropped without deleting
    // anything.
    m_LinkList.clear();
}

// The kit's callbacks receive no snapshot, so m_Current names the one being computed, and
// OnOutputCompleted collects the pixels in m_CurrentBuffers while ProceduralMaterial::Generate
// runs.
void SubstanceSystem::Generate(ProceduralMaterialData* snapshot)
{
    m_Current = snapshot;
    m_CurrentBuffers.clear();
    bool produced = ProceduralMaterial::Generate(*snapshot, m_CurrentBuffers);
    // One lock covers the snapshot and its outputs, so the main thread receives them in the same
    // pass with the snapshot first. It also keeps the snapshot alive for the loop below, since the
    // main thread deletes it when it runs the apply command.
    LockResults();
    SubstanceCommand apply;
    apply.kind = kSubstanceApplySnapshot;
    apply.pointer = snapshot;
    PostResult(apply, false);
    if (produced)
        for (auto& entry : m_CurrentBuffers)
        {
            SubstanceCommand c;
            c.kind = kSubstanceOutput;
            c.id = snapshot->materialInstanceID;
            c.value = uint32_t(entry.first);
            std::memcpy(c.extra, &entry.second, sizeof(entry.second));
            PostResult(c, false);
        }
    else
        for (auto& entry : m_CurrentBuffers)
            OnFree(entry.second.buffer);
    m_CurrentBuffers.clear();
    UnlockResults();
    m_Current = nullptr;
}

// Takes ownership: the snapshot is deleted whether or not its material still exists. A null result
// tells the caller that the material is gone.
ProceduralMaterial* SubstanceSystem::ApplySnapshot(ProceduralMaterialData* snapshot)
{
    ProceduralMaterial* m = FindMaterial(snapshot->materialInstanceID);
    if (m != nullptr)
        m->ApplyGeneratedData(*snapshot);
    DeleteProceduralMaterialData(snapshot);
    return m;
}

// ---- main-thread update ----
void SubstanceSystem::Update(bool inWait)
{
    // Any number of QueueLink calls since the last update become one link: five materials give
    // five kSubstanceQueueLink commands followed by a single kSubstanceLinkPending, which must
    // come after them.
    if (m_PendingLinks.exchange(0) > 0)
    {
        SubstanceCommand c;
        c.kind = kSubstanceLinkPending;
        m_Request.Push(c);
        m_PendingCommands.fetch_add(1);
    }
    int32_t expected = 0;
    // The main thread tries the lock without waiting. If the worker holds it, the results stay
    // until a later update.
    if (m_ResultLock.compare_exchange_strong(expected, 1))
    {
        ProcessCommands(m_Result, false);
        UnlockResults();
        int32_t one = 1;
        if (m_Waiter.compare_exchange_strong(one, 0))
            m_HandshakeSemaphore.Signal();
    }
    expected = 0;
    // m_WorkerBusy goes from 0 to 1 before the swap, so the worker has finished with m_Working.
    // After the swap m_Request is an empty queue that the main thread can fill while the batch
    // runs.
    if (m_Request.count != 0 && m_WorkerBusy.compare_exchange_strong(expected, 1))
    {
        std::swap(m_Request, m_Working);
        m_WorkSemaphore.Signal();
    }
    // Called outside the result lock and on each update, because the worker may be asleep in the
    // middle of a generation until its image arrives.
    ServiceTextureInput();
    // Animations can queue new generations, which could keep a wait from ever ending. WaitForAll
    // passes false here and is recognised by m_InWait, while the load integration uses the
    // parameter.
    if (!m_InWait && !inWait && GetPlayModeFlag())
        UpdateAnimations();
    ApplyResults();
}

void SubstanceSystem::UpdateAnimations()
{
    TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? time->GetCurTime() : 0.0f;
    for (size_t i = 0; i < m_Animated.size();)
    {
        ProceduralMaterial* m = FindMaterial(m_Animated[i]);
        if (m == nullptr)
        {
            // The next entry moves into this slot, so the index stays where it is.
            m_Animated.erase(m_Animated.begin() + ptrdiff_t(i));
            continue;
        }
        m->UpdateAnimation(t);
        ++i;
    }
}

// Uploads finished outputs for at most kMaxMaterialsPerUpdate materials per call, which spreads a
// large batch over several frames. Buffers whose texture or material has disappeared are freed
// without an upload, and still leave the pending count.
void SubstanceSystem::ApplyResults()
{
    size_t n = std::min(m_Finished.size(), size_t(kMaxMaterialsPerUpdate));
    for (size_t k = 0; k < n; ++k)
    {
        auto it = m_Finished.begin();
        Object* found = instance_id_map_detail::FindLive(it->first);
        if (found != nullptr && found->Is<ProceduralMaterial>())
        {
            std::vector<void*> keep;
            for (auto& entry : it->second)
            {
                Object* t = instance_id_map_detail::FindLive(entry.first);
                if (t != nullptr && t->Is<ProceduralTexture>())
                {
                    static_cast<ProceduralTexture*>(t)->UploadGenerated(entry.second);
                    keep.push_back(entry.second.buffer);
                }
                else
                    OnFree(entry.second.buffer);
                m_PendingUploads.fetch_sub(1);
            }
            // Uploaded buffers are freed after the material's last texture has been handled, not
            // between uploads.
            for (void* p : keep)
                OnFree(p);
        }
        else
        {
            for (auto& entry : it->second)
                OnFree(entry.second.buffer);
            m_PendingUploads.fetch_sub(int32_t(it->second.size()));
        }
        m_Finished.erase(it);
    }
    // The last upload of a batch is followed by one fence. Checking n as well keeps idle frames
    // from adding fences. The flush counter rises before the command is queued, and falls when the
    // worker has passed the fence.
    if (n > 0 && m_PendingUploads.load() == 0)
    {
        m_PendingFlushes.fetch_add(1);
        SubstanceCommand c;
        c.kind = kSubstanceFence;
        GfxDevice* device = GetGfxDeviceUnchecked();
        c.value = device != nullptr ? device->InsertCPUFence() : 0;
        m_Request.Push(c);
        m_PendingCommands.fetch_add(1);
    }
}

// On the main thread this loop drives Update itself, since nothing else would collect results
// meanwhile. Another thread only sleeps in steps of a millisecond and depends on the main thread
// to make progress.
void SubstanceSystem::WaitForAll()
{
    m_InWait = true;
    while (IsBusy())
    {
        if (CurrentThreadIsMainThread())
            Update(false);
        ThreadSleep(0.001);
    }
    m_InWait = false;
}

// m_PendingLinks needs no place here, because QueueLink also counts a command, and Update turns
// the links into a command before it hands the queue over.
bool SubstanceSystem::IsBusy() const
{
    return m_PendingCommands.load() > 0 || m_PendingUploads.load() > 0 || m_PendingFlushes.load() > 0;
}

// ---- queueing ----
void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool releaseMode)
{
    // Picks one of three requests: no engine handle yet leads to a link, release mode with a
    // handle to the idle budget, and otherwise a generation is queued.
    if (material.IsBroken())
        return;
    if (!material.CheckNotFrozen("QueueSubstance"))
        return;
    ProceduralMaterialData& data = material.GetData();
    if (data.linkedData != nullptr && data.linkedData->handle != nullptr)
    {
        if (releaseMode)
        {
            ReleaseTextureInputs(data.linkedData->handle);
            // One idle request per linked data is enough, because its budget applies to the handle
            // the materials share.
            for (uint32_t i = 0; i < m_Request.count; ++i)
            {
                SubstanceCommand& c = m_Request.items[i];
                if (c.kind == kSubstanceIdleBudget &&
                    static_cast<ProceduralMaterialData*>(c.pointer)->linkedData == data.linkedData)
                    return;
            }
            SubstanceCommand c;
            c.kind = kSubstanceIdleBudget;
            ProceduralMaterialData* snapshot = NewProceduralMaterialData();
            CopyProceduralMaterialData(*snapshot, material);
            c.pointer = snapshot;
            m_Request.Push(c);
            m_PendingCommands.fetch_add(1);
            return;
        }
        // A generation still waiting in m_Request is refreshed in place, so three input changes in
        // one frame compute once with the last values. The worker does not see this queue before
        // the swap, so no lock is needed.
        for (uint32_t i = 0; i < m_Request.count; ++i)
        {
            SubstanceCommand& c = m_Request.items[i];
            if (c.kind == kSubstanceGenerate &&
                static_cast<ProceduralMaterialData*>(c.pointer)->materialInstanceID == data.materialInstanceID)
            {
                CopyProceduralMaterialData(*static_cast<ProceduralMaterialData*>(c.pointer), material);
                return;
            }
        }
        SubstanceCommand c;
        c.kind = kSubstanceGenerate;
        ProceduralMaterialData* snapshot = NewProceduralMaterialData();
        CopyProceduralMaterialData(*snapshot, material);
        c.pointer = snapshot;
        m_Request.Push(c);
        m_PendingCommands.fetch_add(1);
        return;
    }
    // Must be set before QueueLink copies the data, since LinkPending reads the flag from the
    // snapshot to decide whether a generation follows the link.
    if (GetPlayModeFlag() && (data.m_LoadingBehavior == 0 || data.m_LoadingBehavior == 5))
        data.m_Flags |= kProceduralGenerationRequested;
    QueueLink(material);
}

void SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.IsBroken() || (data.linkedData != nullptr && data.linkedData->handle != nullptr))
        return;
    for (uint32_t i = 0; i < m_Request.count; ++i)
    {
        SubstanceCommand& c = m_Request.items[i];
        if (c.kind == kSubstanceQueueLink &&
            static_cast<ProceduralMaterialData*>(c.pointer)->materialInstanceID == data.materialInstanceID)
            return;
    }
    SubstanceCommand c;
    c.kind = kSubstanceQueueLink;
    ProceduralMaterialData* snapshot = NewProceduralMaterialData();
    CopyProceduralMaterialData(*snapshot, material);
    c.pointer = snapshot;
    m_Request.Push(c);
    m_PendingCommands.fetch_add(1);
    m_PendingLinks.fetch_add(1);
}

// Keeps ids without duplicates. UpdateAnimations drops those whose material no longer exists.
void SubstanceSystem::RegisterAnimated(ProceduralMaterial& material)
{
    if ((material.GetFlags() & kProceduralAnimated) == 0)
        return;
    int32_t id = material.GetInstanceID();
    if (std::find(m_Animated.begin(), m_Animated.end(), id) == m_Animated.end())
        m_Animated.push_back(id);
}

void SubstanceSystem::UnregisterAnimated(int32_t id)
{
    auto it = std::find(m_Animated.begin(), m_Animated.end(), id);
    if (it != m_Animated.end())
        m_Animated.erase(it);
}

// The worker may be computing with this handle, so while it is busy the main thread queues the
// release for a later batch. With an idle worker, or on the worker itself, the handle is released
// immediately.
void SubstanceSystem::ReleaseHandle(proctex::EngineHandle* handle)
{
    if (handle == nullptr)
        return;
    if (CurrentThreadIsMainThread() && m_WorkerBusy.load() != 0)
    {
        SubstanceCommand c;
        c.kind = kSubstanceReleaseHandle;
        c.pointer = handle;
        m_Request.Push(c);
        m_PendingCommands.fetch_add(1);
        return;
    }
    proctex::EngineHandleRelease(handle);
}

// m_HandleUsers belongs to the main thread. From the worker this posts a result and takes the
// result lock, so the caller must not hold it.
void SubstanceSystem::ForgetHandle(proctex::EngineHandle* handle)
{
    if (CurrentThreadIsMainThread())
    {
        m_HandleUsers.erase(handle);
        return;
    }
    SubstanceCommand c;
    c.kind = kSubstanceForgetHandle;
    c.pointer = handle;
    PostResult(c, true);
}

// Clears the holder only if it is still this record; a different one selected in the meantime
// stays.
void SubstanceSystem::ClearBudgetHolder(SubstanceLinkedData* data)
{
    SubstanceLinkedData* expected = data;
    m_BudgetHolder.compare_exchange_strong(expected, nullptr);
}

void SubstanceSystem::RemoveHandleUser(proctex::EngineHandle* handle, int32_t materialID)
{
    // Looks the handle up with find so that an unknown one does not gain an empty entry.
    auto it = m_HandleUsers.find(handle);
    if (it != m_HandleUsers.end())
        it->second.erase(materialID);
}

size_t SubstanceSystem::GetHandleUserCount(proctex::EngineHandle* handle) const
{
    auto it = m_HandleUsers.find(handle);
    return it != m_HandleUsers.end() ? it->second.size() : 0;
}

// Frees the images held by the live materials that share this handle.
void SubstanceSystem::ReleaseTextureInputs(proctex::EngineHandle* handle)
{
    for (int32_t id : m_HandleUsers[handle])
        if (ProceduralMaterial* m = FindMaterial(id))
            for (SubstanceTextureInput& input : m->GetData().textureInputs)
                input.FreeImage();
}

// ---- budgets ----
void SubstanceSystem::SetMemoryBudget(SubstanceLinkedData& data, bool active, bool fromKit)
{
    // Budgets by level are 64, 128 and 256 MiB, then the table's last entry, 0. With activeLevel
    // 0, a call from the kit raises it to 1 and sets 128 MiB. Levels above 3 fall back to 64 MiB
    // when active and to 1 byte when idle.
    proctex::HardwareResources resources{};
    for (int i = 0; i < 32; ++i)
        resources.processors[i] = (m_ProcessorUsage == 1 && i > 0) ? 1 : 9;
    static const uint64_t kBudgets[4] = {0x4000000, 0x8000000, 0x10000000, 0};
    if (fromKit)
        data.activeLevel += 1;
    uint64_t activeBudget = data.activeLevel > 3 ? 0x4000000 : kBudgets[data.activeLevel];
    uint64_t idleBudget = data.idleLevel > 3 ? 1 : kBudgets[data.idleLevel];
    resources.memoryBudget = active ? activeBudget : idleBudget;
    if (proctex::EngineSetResources(data.handle, 0, &resources, nullptr, 0) != 0)
        LogFormatted(kLogError, 0, "Failed to set substance memory budget");
    // A call from the kit arrives during a computation, so a second one is not started inside it.
    if (!fromKit && proctex::EngineCompute(data.handle, 0) != 0)
        LogFormatted(kLogError, 0, "Failed to update substance memory budget");
}

// Gives the active budget to one handle at a time: the previous holder goes back to its idle
// budget before the new one is raised. Nothing is lowered if both records use the same handle.
void SubstanceSystem::SelectBudgetHolder(SubstanceLinkedData* data)
{
    if (data == nullptr || data->handle == nullptr)
        return;
    SubstanceLinkedData* previous = m_BudgetHolder.exchange(nullptr);
    if (previous != nullptr && previous != data && previous->handle != data->handle)
        SetMemoryBudget(*previous, false, false);
    SetMemoryBudget(*data, true, false);
    m_BudgetHolder.store(data);
}

// Moves the computing material's linked data up one level per call, 0 to 1 to 2 to 3, and then
// does nothing more.
void SubstanceSystem::OnBudgetExceeded(proctex::EngineHandle*, void* user)
{
    SubstanceSystem* s = static_cast<SubstanceSystem*>(user);
    ProceduralMaterialData* current = s->m_Current;
    if (current != nullptr && current->linkedData != nullptr && current->linkedData->activeLevel != 3)
        s->SetMemoryBudget(*current->linkedData, true, true);
}

// ---- texture-input handshake ----
void SubstanceSystem::RequestTextureInput(int32_t materialID, int32_t textureID, Image* image)
{
    // The fields are written before the flag, so the main thread sees a complete request once it
    // sees the 1. The caller then sleeps until ServiceTextureInput answers; the image must stay
    // alive that long, and the main thread must not call this, as it would wait for itself.
    m_RequestMaterial = materialID;
    m_RequestTexture = textureID;
    m_RequestImage = image;
    m_RequestFlag.store(1);
    m_HandshakeSemaphore.WaitForSignal();
}

// Fills the waiting worker's image from the requested texture, or with solid red if that fails.
// Both ways out must signal, or the worker would sleep on.
void SubstanceSystem::ServiceTextureInput()
{
    int32_t one = 1;
    if (!m_RequestFlag.compare_exchange_strong(one, 0))
        return;
    Image* image = m_RequestImage;
    const uint32_t kRed = 0xFF0000FFu; // (1, 0, 0, 1) as RGBA32 bytes FF 00 00 FF
    Object* o = DereferenceInstanceID(m_RequestTexture);
    Texture* texture = o != nullptr && o->Is<Texture>() ? static_cast<Texture*>(o) : nullptr;
    if (texture != nullptr)
    {
        // Wraps the worker's own pixel memory, so the extraction writes straight into the
        // requested image at its size and format.
        ImageReference ref(image->GetWidth(), image->GetHeight(), image->GetRowBytes(), image->GetFormat(),
                           image->GetImageData());
        if (texture->ExtractImage(&ref))
        {
            if (texture->GetLightmapFormat() == 3)
                UnpackNormalMap(ref);
            FlipRows(ref);
            m_HandshakeSemaphore.Signal();
            return;
        }
        ProceduralMaterial* m = FindMaterial(m_RequestMaterial);
        const char* name = m != nullptr ? m->GetName() : "";
        // Serves only to choose the message: either the pixels are not in memory, or they are in a
        // format that could not be extracted.
        bool keepsPixels = texture->Is<Texture2D>() && static_cast<Texture2D*>(texture)->GetTextureData() != nullptr &&
                          static_cast<Texture2D*>(texture)->GetTextureData()->GetData() != nullptr;
        if (!keepsPixels)
            LogFormatted(kLogError, texture->GetInstanceID(),
                         "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                         name);
        else
            // clang-format off
            LogFormatted(kLogError, texture->GetInstanceID(), "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material", name);
            // clang-format on
    }
    ImageReference ref(image->GetWidth(), image->GetHeight(), image->GetRowBytes(), image->GetFormat(),
                       image->GetImageData());
    ref.Clear(kRed, 15);
    m_HandshakeSemaphore.Signal();
}

// ---- kit callbacks ----
void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    // Alignment is at least 16. Running out of memory is logged and returned to the kit as null.
    void* p = AllocateAligned(size, std::max<size_t>(alignment, 16), kMemSubstance,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (p == nullptr)
        LogFormatted(kLogError, 0, "Could not allocate %d bytes in OnMalloc (SubstanceSystem)", ClampToInt(size));
    return p;
}

// Also used by the system for output pixels, which the kit allocates through OnMalloc; both sides
// must keep the same memory label.
void SubstanceSystem::OnFree(void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, kMemSubstance);
}

void SubstanceSystem::OnInputImage(proctex::EngineHandle*, uint32_t inputIndex, int width, int height, int format,
                                   void* user)
{
    SubstanceSystem* s = static_cast<SubstanceSystem*>(user);
    // Computations started by SetMemoryBudget for an idle handle run with no current snapshot, and
    // then there is nothing to fill.
    if (s->m_Current != nullptr)
        ProceduralMaterial::ApplyTextureInput(*s->m_Current, inputIndex, width, height, format);
}

// Hands the image back untouched. The images belong to the material data and are freed through
// ReleaseTextureInputs.
void* SubstanceSystem::OnInputRelease(void* image)
{
    return image;
}

// Goes from output index to identifier to texture instance id through m_OutputMap, and stores the
// pixels under that id for Generate to post. Outputs without an entry in the map are ignored.
void SubstanceSystem::OnOutputCompleted(proctex::EngineHandle* handle, uint32_t outputIndex, void* user)
{
    SubstanceSystem* s = static_cast<SubstanceSystem*>(user);
    proctex::OutputDesc desc;
    if (proctex::EngineOutputDescription(handle, outputIndex, &desc) != 0)
        return;
    auto it = s->m_OutputMap.find(desc.identifier);
    if (it == s->m_OutputMap.end())
        return;
    proctex::OutputRecord& record = s->m_CurrentBuffers[it->second.textureInstanceID];
    // An output can complete more than once in a generation; the earlier buffer is freed so that
    // the latest result replaces it.
    if (record.buffer != nullptr)
        OnFree(record.buffer);
    record = {};
    if (proctex::EngineRetrieveOutput(handle, 2, desc.identifier, 1, &record) != 0)
        LogFormatted(kLogError, s->m_Current != nullptr ? s->m_Current->materialInstanceID : 0,
                     "Failed to retrieve substance texture data");
}
