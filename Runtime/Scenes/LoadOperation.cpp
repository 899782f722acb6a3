/*
 * Loads a list of objects in two stages: Perform reads them and fills two queues, and
 * IntegrateTimeSliced drains the queues within a time budget per call. During the read,
 * ObjectLoadedCallback queues some objects as they are reported; QueueLoadingIDs adds ids
 * afterwards in awake order. Objects waiting for an upload have their own queue, which is drained
 * ahead of the plain ids. IntegrateMainThread then frees both queues.
 */
#include <algorithm>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/PreloadPersistence.h"
#include "Runtime/Scenes/PreloadServices.h"

LoadOperation::LoadOperation() : m_InstanceIDs(kMemThread), m_IDQueue(1024), m_UploadQueue(1024) {}

LoadOperation::~LoadOperation() = default;

// Picks at most one queue for the object. A nonzero ticket sends it to the upload queue, where it
// waits for that upload; otherwise an object derived from an early type goes straight to the id
// queue. Anything else is not queued here.
void LoadOperation::ObjectLoadedCallback(Object* object, void* userData)
{
    LoadOperation* op = static_cast<LoadOperation*>(userData);
    if (object == nullptr)
        return;
    PreloadServices& services = GetPreloadServices();
    if (services.pendingUpload != nullptr)
    {
        void* record = nullptr;
        uint64_t ticket = services.pendingUpload(object, &record);
        if (ticket != 0)
        {
            op->m_UploadQueue.Push(PendingUploadEntry{record, ticket, object->GetInstanceID()});
            return;
        }
    }
    const TypeRecord* type = object->GetTypeRecord();
    for (const TypeRecord* early : op->m_EarlyTypes)
        if (early != nullptr && type != nullptr && IsDerivedFrom(type, early))
        {
            op->m_IDQueue.Push(object->GetInstanceID());
            return;
        }
}

void LoadOperation::QueueLoadingIDs()
{
    IPreloadPersistence* pm = GetPreloadPersistence();
    if (pm == nullptr)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    pm->CollectLoadingIDs(ids);
    // Awake order: by class queue, then by id.
    struct Keyed
    {
        int queue;
        int32_t id;
    };
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(ids.size());
    for (int32_t id : ids)
    {
        Object* o = pm->LoadingObjectForID(id);
        // An id without a loading object sorts with queue 0.
        keyed.push_back(Keyed{o != nullptr ? AwakeQueue::QueueIndexForType(o->GetTypeRecord()) : 0, id});
    }
    // Queue and id pairs (2, 5), (0, 9) and (0, -3) are pushed as -3, 9, 5, whatever order they
    // were collected in.
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.queue != b.queue ? a.queue < b.queue : a.id < b.id; });
    for (const Keyed& k : keyed)
        m_IDQueue.Push(k.id);
}

void LoadOperation::CacheEarlyTypes()
{
    // The registry is read without locks after start-up.
    m_EarlyTypes[0] = TypeRegistry::FindTypeByName("AnimationClip");
    m_EarlyTypes[1] = TypeRegistry::FindTypeByName("Texture");
    m_EarlyTypes[2] = TypeRegistry::FindTypeByName("Mesh");
}

void LoadOperation::Perform()
{
    // Has to precede LoadObjects, because the callback reads m_EarlyTypes while objects are being
    // loaded.
    CacheEarlyTypes();
    PreloadServices& services = GetPreloadServices();
    if (services.proceduralMaterialManager != nullptr)
        services.proceduralMaterialManager->AddRunningLoad();
    IPreloadPersistence* pm = GetPreloadPersistence();
    if (pm != nullptr && !m_InstanceIDs.empty())
    {
        PreloadProgress progress;
        progress.target = &m_PerformProgress;
        // The read is scaled to 0.9 of the range; 1.0 is set at the end, after the remaining ids
        // are queued.
        progress.scale = 0.9f;
        progress.total = float(m_InstanceIDs.size());
        progress.objectCallback = &LoadOperation::ObjectLoadedCallback;
        progress.userData = this;
        pm->LoadObjects(m_InstanceIDs.data(), m_InstanceIDs.size(), progress);
        PublishPerformProgress();
        QueueLoadingIDs();
    }
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    IPreloadPersistence* pm = GetPreloadPersistence();
    uint64_t start = GetPreloadTicks();
    if (pm != nullptr && !(m_UploadQueue.IsEmpty() && m_IDQueue.IsEmpty()))
    {
        PreloadServices& services = GetPreloadServices();
        PendingUploadEntry upload;
        // The budget is tested before each object, so a slow one can overrun it: with a budget of
        // 5 and 4 ms spent, another object still starts. A budget of zero takes nothing.
        while (ElapsedPreloadMs(start) < budgetMs && m_UploadQueue.Peek(upload))
        {
            // Uploads are taken in queue order, so an unfinished one at the front also holds back
            // the entries behind it and the whole id queue.
            if (services.isUploadFinished != nullptr && !services.isUploadFinished(upload.record, upload.ticket))
                return false;
            // Locking comes before Pop, so when it fails the entry stays at the front for the next
            // call.
            if (!pm->TryLockIntegration())
                return false;
            m_UploadQueue.Pop();
            uint64_t t0 = GetPreloadTicks();
            pm->TakeReadObject(upload.instanceID);
            m_LongestObjectTicks = std::max(m_LongestObjectTicks, GetPreloadTicks() - t0);
            ++m_IntegratedCount;
        }
        int32_t id;
        while (ElapsedPreloadMs(start) < budgetMs && m_IDQueue.Peek(id))
        {
            if (!pm->TryLockIntegration())
                return false;
            m_IDQueue.Pop();
            uint64_t t0 = GetPreloadTicks();
            pm->TakeReadObject(id);
            m_LongestObjectTicks = std::max(m_LongestObjectTicks, GetPreloadTicks() - t0);
            ++m_IntegratedCount;
        }
        // The loops also end when the budget runs out; entries left over mean the caller has to
        // call again.
        if (!m_UploadQueue.IsEmpty() || !m_IDQueue.IsEmpty())
            return false;
    }
    ProceduralMaterialManager* pmm = GetPreloadServices().proceduralMaterialManager;
    // Empty queues are not enough while the procedural material manager still has pending work;
    // without a manager they are.
    return pmm == nullptr || !pmm->HasPendingWork();
}

void LoadOperation::FreeIntegrationQueues()
{
    m_IDQueue.Free();
    m_UploadQueue.Free();
}

void LoadOperation::IntegrateMainThread()
{
    // Entries still queued are dropped, not integrated, so the time-sliced calls must have drained
    // the queues before this.
    FreeIntegrationQueues();
}
