#pragma once
// ActionStateSlot: one member slot's action state in the battle snapshot:
// an ability value, a slot index and an action, the action kept both as a
// reference and as its 16-bit number so that a snapshot read restores it.
// WriteState and ReadState copy the raw ActionStateBlock (see its header
// for the errors); ReadState then looks the action up by number.
#include <cstdint>

#include "game/data/sim/ActionStateBlock.h"
#include "game/scene/Tracked.h"

namespace zz::game
{

class ActionDef;

class ActionStateSlot : public TrackedObject
{
public:
    ActionStateSlot() = default;

    AbilityValue GetValue() const { return block_.value; }
    int32_t GetIndex() const { return block_.index; }
    int16_t GetActionId() const { return block_.actionId; }
    // The action, while it is still the one its number names; else null.
    ActionDef* GetAction() const;

    void Set(int32_t index, ActionDef& action);
    // Index back to -1.
    void SetValue(const AbilityValue& value);
    void SetAction(ActionDef& action);
    // Value back to the initial one, no action; the index stays.
    void Reset();
    // Index -1, no action; the value stays.
    void Clear();
    bool HasIndex() const { return block_.index != -1; }
    bool HasActionOnly() const { return block_.index == -1 && GetAction() != nullptr; }

    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;

    const ActionStateBlock& Block() const { return block_; }

private:
    ActionStateBlock block_;
    ActionDef* action_ = nullptr;
};

} // namespace zz::game
