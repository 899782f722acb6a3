#pragma once
// Scene triggers carry a target object, a payload and a name; firing one
// hands (argument, payload) to every live receiver on its target.
// NamedTrigger.FireByName fires, out of a list, exactly the triggers of one
// name (ordinal, case-sensitive), in list order. The trigger components of
// the combat layer implement TriggerTarget and TriggerReceiver.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zz::game
{

class TriggerReceiver
{
public:
    virtual ~TriggerReceiver() = default;
    // True when the message was recognised.
    virtual bool OnTrigger(const std::any& argument, const std::any& payload) = 0;
    // The engine's null test.
    virtual bool Alive() const { return true; }
};

// A game object with its receivers, in component order.
class TriggerTarget
{
public:
    virtual ~TriggerTarget() = default;
    virtual bool Alive() const = 0;
    virtual std::vector<TriggerReceiver*> Receivers() const = 0;
};

class Trigger
{
public:
    static constexpr const char* kMissingTarget = "Trigger: the target object is missing";
    virtual ~Trigger() = default;

    std::shared_ptr<TriggerTarget> target;
    std::any payload;
    std::string name;

    void Fire(const std::any& argument) const;
};

class NamedTrigger : public Trigger
{
public:
    // Fires the triggers named `name` with argument 0; answers the list's
    // count at the last loop test. A null entry raises the null-reference error.
    static int32_t FireByName(const std::string& name, const std::vector<std::shared_ptr<Trigger>>& triggers);
};

// Where trigger warnings go; the game log by default.
void SetTriggerLogSink(std::function<void(const std::string&)> sink);

} // namespace zz::game
