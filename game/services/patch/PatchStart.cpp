#include "game/services/patch/PatchStart.h"

#include <cstdlib>
#include <string>

namespace zz::game
{

bool PatchStartStep::Enabled()
{
    const char* on = std::getenv(kSwitch);
    return enabled || (on != nullptr && std::string(on) == "1");
}

void PatchStartStep::Run(std::function<void()> next, IPatchFlowHost& host)
{
    if (!Enabled() || flow != nullptr)
    {
        if (flow != nullptr)
            host.LogWarning(kBusyWarning);
        if (next)
            next();
        return;
    }
    flow = PatchFlow::Create(host);
    if (flow == nullptr)
    {
        // Another flow owns the marker object: the start does not wait for it.
        host.LogWarning(kBusyWarning);
        if (next)
            next();
        return;
    }
    pending = std::move(next);
    ended = false;
    flow->Restart();
    if (attachRunner)
        attachRunner();
}

bool PatchStartStep::Step()
{
    if (flow == nullptr)
        return false;
    flow->Update();
    if (!flow->IsFinished())
        return true;
    // The finished phase has a frame of its own (the version key), and a
    // download walk ended by a failed entry still sizes its folders.
    if (!ended)
    {
        ended = true;
        return true;
    }
    if (auto* download = static_cast<DownloadState*>(flow->GetState(DownloadState::kId));
        download != nullptr && download->IsRoutineRunning())
        return true;
    if (!flow->IsSucceeded())
        flow->Host().LogWarning(kFailedWarning + std::to_string(flow->Context().resultCode));
    // The flow's object goes before the start goes on.
    flow.reset();
    if (detachRunner)
        detachRunner();
    std::function<void()> next = std::move(pending);
    pending = nullptr;
    if (next)
        next();
    return false;
}

void PatchStartStep::Reset()
{
    flow.reset();
    pending = nullptr;
    ended = false;
}

} // namespace zz::game
