// The per-frame update of every listed particle system: hook 61 prepares
// each system on the main thread and runs one update job per system (those
// with collision or trigger modules waited for at once), hook 71 completes
// them and drops the systems that have finished.
#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Renderers/QualitySettings.h"

namespace
{
const int kUpdateAllSystemsSlot = 61;
const int kFinishFrameSlot = 71;

float FrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void UpdateSystemJob(void* userData)
{
    // The job takes its ray budget and time step from the system itself, so the main thread must
    // have stored both before the job is scheduled.
    ParticleSystem* system = static_cast<ParticleSystem*>(userData);
    system->UpdateSystem(0, system->GetRaycastBudget(), system->GetJobDeltaTime());
}

void ScheduleList(dynamic_array<JobInfoPair>& list, JobFence& fence, int flags)
{
    // Largest first, unless the list is long. An insertion sort: stable like
    // std::stable_sort, without its temporary buffer from the heap every
    // frame.
    auto count = [](const JobInfoPair& p) { return static_cast<ParticleSystem*>(p.userData)->GetParticleCount(); };
    if (list.size() <= 64)
        for (size_t i = 1; i < list.size(); ++i)
        {
            const JobInfoPair item = list[i];
            size_t j = i;
            // The strict comparison keeps equal counts in list order: counts 5, 9, 9 come out as
            // 9, 9, 5 with the two nines not swapped. The item is held in a copy because the
            // shifts overwrite its slot.
            for (; j > 0 && count(list[j - 1]) < count(item); --j)
                list[j] = list[j - 1];
            list[j] = item;
        }
    ScheduleDifferentJobs(fence, list.data(), int(list.size()), flags);
}
} // namespace

// Splits the frame's ray budget in two passes: first an equal share capped by the particle count,
// then the remainder in list order. With a budget of 100 and counts of 10, 50 and 80 the share is
// 33, the first pass gives 10, 33 and 33, and the 24 left go out as 0, 17 and 7.
void ScheduleWorldCollisions(ParticleManager& manager, int32_t budget)
{
    dynamic_array<ParticleSystem*>& shared = manager.budgetList;
    shared.clear();
    for (ParticleSystem* system : manager.systems)
        system->ScheduleWorldCollision(shared);
    if (shared.empty())
        return;
    int64_t left = budget;
    const int64_t share = std::max<int64_t>(left / int64_t(shared.size()), 0);
    for (ParticleSystem* system : shared)
    {
        const int64_t given = std::min<int64_t>(share, int64_t(system->GetParticleCount()));
        system->SetRaycastBudget(int32_t(given));
        left = std::max<int64_t>(left - given, 0);
    }
    for (ParticleSystem* system : shared)
    {
        const int64_t extra = std::min<int64_t>(int64_t(system->GetParticleCount()) - system->GetRaycastBudget(), left);
        system->SetRaycastBudget(system->GetRaycastBudget() + int32_t(extra));
        left -= extra;
    }
}

void ParticleManager::UpdateAllSystems()
{
    ParticleManager* manager = GetParticleManager();
    const float dt = FrameDeltaTime();
    if (manager == nullptr || dt == 0.0f || !GetPlayModeFlag())
        return;
    WaitForParticleGeometry(*manager);
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* system = systems[i];
        if (system->GetGameObjectPtr() != nullptr && system->IsActiveInHierarchy())
        {
            system->PrepareSystemUpdate(false, dt);
            ++i;
        }
        else
            system->LeaveUpdateList(); // the slot now holds another system
    }
    manager->jobsRunning = true;
    QualitySettings* quality = GetQualitySettingsPtr();
    // The split uses the particle counts after preparation, and the jobs read its result, so this
    // step sits between the two loops. Without quality settings the budget is 0.
    ScheduleWorldCollisions(*manager, quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0);
    manager->collisionJobs.clear();
    manager->otherJobs.clear();
    for (ParticleSystem* system : systems)
    {
        system->SetJobDeltaTime(dt);
        const bool colliding = system->GetCollisionModule().enabled || system->GetTriggerModule().enabled;
        (colliding ? manager->collisionJobs : manager->otherJobs).push_back(JobInfoPair{&UpdateSystemJob, system});
    }
    // Two fences let the collision jobs be waited for below while the others run on until
    // CompleteParticleJobs. The lists belong to the manager, so their storage outlasts this call.
    ScheduleList(manager->collisionJobs, manager->collisionJobsFence, kJobReadyAtOnce);
    ScheduleList(manager->otherJobs, manager->otherJobsFence, kJobFlagsNone);
    SyncJobFence(manager->collisionJobsFence);
}

void CompleteParticleJobs(bool finish)
{
    ParticleManager* manager = GetParticleManager();
    if (manager == nullptr)
        return;
    if (manager->jobsRunning)
    {
        // Only this fence is left to wait for, since UpdateAllSystems has already synced the
        // collision jobs. The flag drops before the completions, so a call made from inside one of
        // them does not complete the systems again.
        SyncJobFence(manager->otherJobsFence);
        manager->jobsRunning = false;
        // Sub-emitter systems a completion starts join the list meanwhile:
        // by index, and only the systems this frame updated.
        if (FrameDeltaTime() != 0.0f)
            for (size_t i = 0, n = manager->systems.size(); i < n && i < manager->systems.size(); ++i)
                manager->systems[i]->CompleteSystemUpdate();
    }
    if (finish)
        WaitForParticleGeometry(*manager);
}

void WaitForParticleGeometry(ParticleManager& manager)
{
    // The geometry jobs read the stores until the device passed this fence
    // (later than the preparation with a threaded device).
    if (manager.geometryJobHandle != 0)
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            device->WaitOnCPUFence(uint32_t(manager.geometryJobHandle));
    // Cleared so that a later call does not wait for the same fence again; without a device there
    // is nothing to wait on.
    manager.geometryJobHandle = 0;
}

void ParticleManager::FinishFrame()
{
    // The test below reads particle counts that running update jobs may still change, so the jobs
    // are completed first.
    CompleteParticleJobs(true);
    ParticleManager* manager = GetParticleManager();
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* system = systems[i];
        // An empty system whose emission has not stopped may still emit, so it stays. On removal
        // the index stands still, because another system can now be in slot i.
        if (system->GetParticleCount() == 0 && system->GetState().emissionStopped)
        {
            system->GetState().playState = ParticlePlaybackState::kStopped;
            system->LeaveUpdateList();
        }
        else
            ++i;
    }
}

void InstallParticleFrameHooks()
{
    PlayerLoopHooks[kUpdateAllSystemsSlot] = &ParticleManager::UpdateAllSystems;
    PlayerLoopHooks[kFinishFrameSlot] = &ParticleManager::FinishFrame;
}

void RemoveParticleFrameHooks()
{
    // A slot is cleared only while it still holds this function, so a hook that other code has put
    // there since stays in place.
    if (PlayerLoopHooks[kUpdateAllSystemsSlot] == &ParticleManager::UpdateAllSystems)
        PlayerLoopHooks[kUpdateAllSystemsSlot] = nullptr;
    if (PlayerLoopHooks[kFinishFrameSlot] == &ParticleManager::FinishFrame)
        PlayerLoopHooks[kFinishFrameSlot] = nullptr;
}
