#pragma once
// The start road's content patch: before the log-in, the patch flow brings
// the downloadable content up to date, then the start goes on. It runs only
// with the launch switch on (ZZ_PATCH_AT_START=1, or `enabled`); a start
// without it, or a run whose launch addresses are empty (the flow then
// loads the built-in data), needs no server. A failed run is warned about
// and the start goes on with the content already installed, so an offline
// start still reaches the game. The engine steps the flow once a frame
// through a runner object; main thread only.
#include <functional>
#include <memory>

#include "game/services/patch/PatchFlow.h"

namespace zz::game
{

class PatchStartStep
{
public:
    static constexpr const char* kSwitch = "ZZ_PATCH_AT_START";
    static constexpr const char* kRunnerObjectName = "PatchStartRunner";
    static constexpr const char* kFailedWarning = "PatchStartStep: content patch failed with code ";
    static constexpr const char* kBusyWarning = "PatchStartStep: a patch flow runs already";

    static inline bool enabled = false;
    static bool Enabled();

    // `next` at once when the switch is off; else once the flow has ended.
    static void Run(std::function<void()> next, IPatchFlowHost& host = GetDefaultPatchFlowHost());
    // One frame of the flow; false once nothing runs.
    static bool Step();
    static PatchFlow* Current() { return flow.get(); }
    static void Reset();

    // Makes the object whose behaviour calls Step each frame (the game's
    // image installs it; without one the caller steps).
    static inline std::function<void()> attachRunner;
    // Removes it once the flow has ended.
    static inline std::function<void()> detachRunner;

private:
    static inline std::unique_ptr<PatchFlow> flow;
    static inline std::function<void()> pending;
    static inline bool ended = false;
};

} // namespace zz::game
