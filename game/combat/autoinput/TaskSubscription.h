#pragma once
// The disposable a task method hands the behaviour-graph player: disposing
// it ends the task's per-frame handler. Class of the game's image:
// "AutoInputTaskSubscription".
#include "game/shared/FrameScheduler.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game::combat
{

class TaskSubscription : public script::Object
{
public:
    Subscription subscription;
    void Dispose() { subscription.Dispose(); }
};

} // namespace zz::game::combat
