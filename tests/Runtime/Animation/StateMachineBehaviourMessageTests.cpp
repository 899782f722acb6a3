// Behaviour message dispatch over a fake sender and a recording invoker:
// the behaviours of a state in order, a sender turning invalid mid-way, the
// long and short method forms, disabled behaviours, and kinds of no row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "tests/support/LogCapture.h"

namespace
{
// A sender whose validity is a plain flag, so that the invoker can flip it in the middle of a
// walk. SendStateMachineMessage does nothing, since the tests call the free functions instead.
struct FakeSource final : IStateMachineBehaviourSource
{
    bool valid = true;
    dynamic_array<int32_t> ids{kMemDynamicArray};
    StateMachineBehaviourVectorDescription description;
    bool IsValid() override { return valid; }
    bool HasBehaviours() override { return !ids.empty(); }
    void SendStateMachineMessage(uint32_t, int32_t, uint32_t) override {}
    const dynamic_array<int32_t>& GetBehaviourIds() const override { return ids; }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override { return &description; }
};

struct RecordingInvoker final : IStateMachineBehaviourInvoker
{
    FakeSource* source = nullptr;
    std::vector<int32_t> disabled;
    std::vector<std::pair<int32_t, int>> parameters; // (id, count) for every slot
    // 0 turns this off, as no behaviour here has that id.
    int32_t invalidateAfter = 0;
    std::vector<std::string> calls;

    bool IsReceiving(int32_t id) override
    {
        for (int32_t d : disabled)
            if (d == id)
                return false;
        return true;
    }
    int GetParameterCount(int32_t id, int) override
    {
        for (auto& p : parameters)
            if (p.first == id)
                return p.second;
        return -1;
    }
    bool InvokeState(int32_t id, int slot, Animator*, const AnimatorStateInfo& info, int32_t layer,
                     AnimatorControllerPlayable* playable) override
    {
        // Gives for example "7:22:42:1:playable": id, slot, name hash, layer, and a last part only
        // if a playable was passed. That last part is how the tests tell the long form from the
        // short one.
        calls.push_back(std::to_string(id) + ":" + std::to_string(slot) + ":" + std::to_string(info.nameHash) + ":" +
                        std::to_string(layer) + (playable != nullptr ? ":playable" : ""));
        // The call is logged first, so the behaviour that ends the sender still shows in calls.
        if (id == invalidateAfter)
            source->valid = false;
        return true;
    }
    bool InvokeStateMachine(int32_t id, int slot, Animator*, int32_t path, AnimatorControllerPlayable* playable) override
    {
        calls.push_back(std::to_string(id) + ":" + std::to_string(slot) + ":sm" + std::to_string(path) +
                        (playable != nullptr ? ":playable" : ""));
        return true;
    }
};

class StateMachineBehaviourMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // State 500 of layer 1 holds behaviours 7 and 8; state machine 900 holds 8.
        source.ids.push_back(7);
        source.ids.push_back(8);
        StateKey state;
        state.m_StateID = 500;
        state.m_LayerIndex = 1;
        StateKey machine;
        machine.m_StateID = 900;
        machine.m_LayerIndex = 1;
        // A range is a start and a count into the index list {0, 1, 1}, whose entries are
        // positions in ids. State 500 takes entries 0 and 1, thus ids 7 and 8; machine 900 takes
        // entry 2, which holds 1, thus id 8.
        source.description.m_StateMachineBehaviourRanges.push_back({state, StateRange{0, 2}});
        source.description.m_StateMachineBehaviourRanges.push_back({machine, StateRange{2, 1}});
        for (uint32_t i : {0u, 1u, 1u})
            source.description.m_StateMachineBehaviourIndices.push_back(i);
        invoker.source = &source;
        invoker.parameters = {{7, 4}, {8, 3}};
        // The registered invoker is a member of this fixture, so TearDown must reset the pointer
        // before the fixture goes.
        SetStateMachineBehaviourInvoker(&invoker);
        info = AnimatorStateInfo{};
        info.nameHash = 42;
        // fullPathHash finds the state's range, while nameHash just turns up in the logged call.
        info.fullPathHash = 500;
    }
    void TearDown() override { SetStateMachineBehaviourInvoker(nullptr); }

    FakeSource source;
    RecordingInvoker invoker;
    // A made-up address that the invoker only compares with null. It is declared before record, as
    // is source, because record's initializer uses both.
    AnimatorControllerPlayable* playable = reinterpret_cast<AnimatorControllerPlayable*>(0x10);
    BehaviourSenderRecord record{nullptr, playable, &source};
    AnimatorStateInfo info{};
};
} // namespace

TEST_F(StateMachineBehaviourMessageTest, EachBehaviourGetsItsOwnFormInOrder)
{
    EXPECT_TRUE(SendStateMessage(record, info, 1, kOnStateEnter));
    // Four parameters select the long form of a state method, with the playable; three select the
    // short one.
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"7:22:42:1:playable", "8:22:42:1"}));
    invoker.calls.clear();
    invoker.parameters = {{7, 3}, {8, 4}};
    EXPECT_TRUE(SendStateMessage(record, info, 1, kOnStateIK));
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"7:26:42:1", "8:26:42:1:playable"}));
    invoker.calls.clear();
    EXPECT_TRUE(SendStateMachineMessage(record, 900, 1, kOnStateMachineExit));
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"8:28:sm900"})) << "four parameters: no state machine form";
    invoker.calls.clear();
    // For a state machine method three parameters are already the long form, so the playable
    // appears now.
    invoker.parameters = {{8, 3}};
    EXPECT_TRUE(SendStateMachineMessage(record, 900, 1, kOnStateMachineEnter));
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"8:27:sm900:playable"}));
    // The layer is part of the key: the same state hash on layer 0 finds no range, and the send
    // returns false.
    EXPECT_FALSE(SendStateMessage(record, info, 0, kOnStateEnter)) << "no behaviours on layer 0";
}

TEST_F(StateMachineBehaviourMessageTest, AnInvalidSenderStopsTheWalkAndDisabledOnesGetNothing)
{
    invoker.invalidateAfter = 7;
    // Behaviour 7 turns the sender invalid, so 8 is never called. The result is still true,
    // although the walk ended early.
    EXPECT_TRUE(SendStateMessage(record, info, 1, kOnStateUpdate));
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"7:24:42:1:playable"}));
    EXPECT_FALSE(IsSenderDelivering(record));
    source.valid = true;
    invoker.invalidateAfter = 0;
    invoker.calls.clear();
    invoker.disabled = {7};
    // Skipping is per behaviour: 7 is passed over and the walk goes on to 8.
    SendStateMessage(record, info, 1, kOnStateExit);
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"8:23:42:1"}));
    invoker.disabled.clear();
    invoker.calls.clear();
    SendStateMessage(record, info, 1, kOnStateExit);
    EXPECT_EQ(invoker.calls.size(), 2u) << "enabled again, it receives the next one";
}

TEST_F(StateMachineBehaviourMessageTest, AKindOfNoRowIsLoggedPerBehaviourAndCallsNothing)
{
    LogCapture log;
    // The two log lines expected below come from behaviours 7 and 8, which both belong to the
    // state.
    EXPECT_FALSE(SendStateMessage(record, info, 1, 3));
    EXPECT_TRUE(invoker.calls.empty());
    EXPECT_EQ(log.Count("Unknow Message ID: 3"), 2u);
}
