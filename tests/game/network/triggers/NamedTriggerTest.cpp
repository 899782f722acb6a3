// Firing the triggers of one name out of a list.
#include <gtest/gtest.h>

#include "game/network/encoding/KernelErrors.h"
#include "game/network/triggers/NamedTrigger.h"

namespace zz::game
{
namespace
{

// Writes one line per firing into a log that several receivers share, so the order across
// receivers can be checked. Tag "a", argument 0 and payload "p1" give "a:0:p1". The any_cast calls
// throw std::bad_any_cast if the argument is not an int32_t or the payload not a std::string.
struct Recorder : TriggerReceiver
{
    Recorder(std::vector<std::string>& log, std::string tag) : log(log), tag(std::move(tag)) {}
    bool OnTrigger(const std::any& arg, const std::any& payload) override
    {
        log.push_back(tag + ":" + std::to_string(std::any_cast<int32_t>(arg)) + ":" +
                      std::any_cast<std::string>(payload));
        return true;
    }
    bool Alive() const override { return alive; }
    std::vector<std::string>& log;
    std::string tag;
    bool alive = true;
};

struct Target : TriggerTarget
{
    bool Alive() const override { return alive; }
    // Hands out raw pointers that it does not own; the receivers live on the test's stack and must
    // still exist when a trigger fires.
    std::vector<TriggerReceiver*> Receivers() const override { return receivers; }
    bool alive = true;
    std::vector<TriggerReceiver*> receivers;
};

class NamedTriggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The sink captures this, so TearDown has to clear it before the fixture is destroyed.
        SetTriggerLogSink([this](const std::string& m) { warnings.push_back(m); });
    }
    void TearDown() override { SetTriggerLogSink(nullptr); }
    std::shared_ptr<Trigger> Make(const std::string& name, std::shared_ptr<Target> target, const std::string& payload)
    {
        auto t = std::make_shared<NamedTrigger>();
        t->name = name;
        t->target = std::move(target);
        t->payload = payload;
        return t;
    }
    std::vector<std::string> log, warnings;
};

TEST_F(NamedTriggerTest, FiresEveryTriggerOfTheNameInListOrder)
{
    auto target = std::make_shared<Target>();
    Recorder a(log, "a"), dead(log, "dead"), b(log, "b");
    dead.alive = false;
    target->receivers = {&a, &dead, &b};
    const std::vector<std::shared_ptr<Trigger>> list = {Make("open", target, "p1"), Make("Open", target, "px"),
                                                        Make("close", target, "p2"), Make("open", target, "p3")};
    // The result matches the length of the list, 4, not the two entries named "open". The name is
    // compared with case, so "Open" stays silent, and the receiver that is not alive is passed
    // over.
    EXPECT_EQ(NamedTrigger::FireByName("open", list), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"a:0:p1", "b:0:p1", "a:0:p3", "b:0:p3"}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(NamedTriggerTest, EmptyListDestroyedTargetAndNullEntry)
{
    EXPECT_EQ(NamedTrigger::FireByName("open", {}), 0);
    auto gone = std::make_shared<Target>();
    gone->alive = false;
    auto live = std::make_shared<Target>();
    Recorder r(log, "r");
    live->receivers = {&r};
    const std::vector<std::shared_ptr<Trigger>> list = {Make("go", gone, "x"), Make("go", nullptr, "y"),
                                                        Make("go", live, "z")};
    // Again the list's length: 3, although only one receiver is reached. The destroyed target and
    // the null target give one warning each and do not stop the walk before the live one.
    EXPECT_EQ(NamedTrigger::FireByName("go", list), 3);
    EXPECT_EQ(warnings, std::vector<std::string>(2, Trigger::kMissingTarget));
    EXPECT_EQ(log, std::vector<std::string>{"r:0:z"});
    // The first entry does not match "go", so the walk moves on to the null entry and throws
    // there. A null entry is thus an error, while a trigger with a null target is only a warning.
    const std::vector<std::shared_ptr<Trigger>> withNull = {Make("no", live, "a"), nullptr};
    EXPECT_THROW(NamedTrigger::FireByName("go", withNull), NullReferenceError);
}

} // namespace
} // namespace zz::game
