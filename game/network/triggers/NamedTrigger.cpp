/*
 * Hands a trigger's payload to the live receivers on its target, for one trigger or for those in a
 * list that share a name. Warnings go through a replaceable sink.
 */
#include "game/network/triggers/NamedTrigger.h"

#include "game/flow/GameDebug.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
std::function<void(const std::string&)>& Sink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}
void Warn(const std::string& message)
{
    // An empty function counts as no sink, so setting one brings back the game log.
    if (Sink())
        Sink()(message);
    else
        GameDebug::LogWarning(message.c_str());
}
} // namespace

void SetTriggerLogSink(std::function<void(const std::string&)> sink)
{
    Sink() = std::move(sink);
}

void Trigger::Fire(const std::any& argument) const
{
    // A trigger without a live target is only reported, so FireByName goes on to the next entry.
    if (!target || !target->Alive())
    {
        Warn(kMissingTarget);
        return;
    }
    for (TriggerReceiver* receiver : target->Receivers())
        if (receiver != nullptr && receiver->Alive())
            receiver->OnTrigger(argument, payload);
}

int32_t NamedTrigger::FireByName(const std::string& name, const std::vector<std::shared_ptr<Trigger>>& triggers)
{
    size_t i = 0;
    // The count is read at every test: a receiver may change the list.
    for (; i < triggers.size(); ++i)
    {
        const auto& trigger = triggers[i];
        // Entries before the null one have already fired.
        if (!trigger)
            throw NullReferenceError("Object reference not set to an instance of an object.");
        if (trigger->name == name)
            trigger->Fire(std::any(int32_t(0)));
    }
    return int32_t(triggers.size());
}

} // namespace zz::game
