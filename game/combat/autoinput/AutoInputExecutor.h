#pragma once
// AutoInputExecutor: turns the automatic input's decisions into presses
// and releases at exact simulation ticks: a first-in first-out queue of
// scheduled inputs played one entry per frame, a separate two-step tap for
// turning toward the target, and the target being fought, dropped when it
// is gone, its team is finished or (outside battle kind 1) it runs beyond
// the chase limit. One per AutoInputController. Main thread only.
#include <cstdint>
#include <vector>

#include "game/combat/autoinput/AutoInputWorld.h"

namespace zz::game::combat
{
class AutoInputController;

struct ScheduledInput
{
    int32_t tick = 0;
    bool press = false;
    int32_t mask = 0;
    bool applied = false;
};

// A first-in first-out ring of scheduled inputs: after its first growth it
// allocates nothing, so a frame's scheduling and playing stay off the heap.
class ScheduledInputQueue
{
public:
    ScheduledInputQueue() : items(16) {}
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    void clear() { head = count = 0; }
    void push_back(const ScheduledInput& item);
    ScheduledInput pop_front();

private:
    std::vector<ScheduledInput> items;
    size_t head = 0;
    size_t count = 0;
};

class AutoInputExecutor
{
public:
    static constexpr int32_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
    static constexpr int32_t kDirections = kUp | kDown | kLeft | kRight;
    static constexpr int32_t kHold = 16, kAttackB = 32, kAttackA = 64, kSkill0 = 256;
    static constexpr int32_t kPressTicks = 10;

    explicit AutoInputExecutor(AutoInputController& owner) : owner(&owner) {}

    void Schedule(int32_t mask, int32_t tick, bool press) { queue.push_back({tick, press, mask, false}); }
    void PressForTicks(int32_t mask);
    void ClearSequences();
    void Reset();
    void Stop();
    bool IsBusy() const { return !queue.empty() || !current.applied || stepIndex >= 0; }
    bool CheckDashState();
    void SetTarget(Unit* object, bool withUnit);

    bool Run();
    bool RunSteps();
    void ChooseTurn();
    void TurnToTarget();
    void TurnToTargetClearing();
    bool CheckTargetLost();

    bool ChordAttack();
    bool UseSkillSlot(int32_t slot);
    void TapAttack(bool useB);
    bool HoldLong();
    bool HoldShort();

    bool IsModeOne() const { return mode == 1; }
    bool IsModeTwo() const { return mode == 2; }
    void SetChaseLimit(float limit) { chaseLimit = limit; }
    float GetChaseLimit() const { return chaseLimit; }
    Unit* GetTargetObject() const { return targetObject; }
    Unit* GetTargetUnit() const { return targetUnit; }
    Unit* GetUnit() const;
    int32_t GetStepIndex() const { return stepIndex; }
    int32_t GetMode() const { return mode; }
    size_t GetQueueLength() const { return queue.size(); }

    bool ChooseSkillSlot(int32_t& slot);
    bool TryHoldTarget(Unit* object, bool release);
    int32_t RangeClass(Float3 point, float extra) const;
    bool BackOffFrom(Float3 point, float extra);
    void AbortStep();

    // The fixed answers the tree uses as tasks.
    int32_t AnswerOne() const { return 1; }
    int32_t AnswerZeroA() const { return 0; }
    int32_t AnswerZeroB() const { return 0; }
    int32_t AnswerZeroC() const { return 0; }
    int32_t AnswerMinusOne() const { return -1; }
    void DoNothing() {}

private:
    bool Play();
    void Tap(int32_t mask, int32_t first, int32_t second);
    void LockBoth();
    void DropTarget();
    // The turn decision: the key to tap, 0 for none.
    int32_t TurnKey(bool checkHeld) const;
    void WriteTwoStep(int32_t key);
    Float3 OwnPosition() const;
    bool FacesRight() const;
    int32_t Now() const { return IAutoInputWorld::Get().GetTick(); }

    AutoInputController* owner;
    float chaseLimit = 0.0f;
    ScheduledInput twoStep[2]{};
    int32_t stepIndex = -1;
    int32_t mode = 0;
    ScheduledInputQueue queue;
    ScheduledInput current{0, false, 0, true};
    Unit* targetObject = nullptr;
    Unit* targetUnit = nullptr;
};

} // namespace zz::game::combat
