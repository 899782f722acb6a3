/*
 * Keeps the action pointer and the number in the block in step; writers set both, and a snapshot
 * read rebuilds the pointer from the number.
 */
#include "game/data/actions/ActionStateSlot.h"

#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/ActionSet.h"

namespace zz::game
{

ActionDef* ActionStateSlot::GetAction() const
{
    // Compared, never followed: a destroyed or renumbered action is gone.
    return action_ && ActionNumbering::Get(block_.actionId) == action_ ? action_ : nullptr;
}

void ActionStateSlot::Set(int32_t index, ActionDef& action)
{
    block_.index = index;
    SetAction(action);
}

void ActionStateSlot::SetValue(const AbilityValue& value)
{
    // The action stays, so a slot with a live action now answers true to HasActionOnly.
    block_.value = value;
    block_.index = -1;
}

void ActionStateSlot::SetAction(ActionDef& action)
{
    action_ = &action;
    block_.actionId = action.GetNumber();
}

void ActionStateSlot::Reset()
{
    block_.value = AbilityValue::Initial();
    action_ = nullptr;
    block_.actionId = -1;
}

void ActionStateSlot::Clear()
{
    block_.index = -1;
    action_ = nullptr;
    block_.actionId = -1;
}

void ActionStateSlot::WriteState(GameBinaryWriter& writer)
{
    ActionStateBlock::Write(block_, writer);
}

void ActionStateSlot::ReadState(GameBinaryReader& reader)
{
    ActionStateBlock::Read(block_, reader);
    block_.reserved = 0;
    block_.value.reserved0 = 0;
    block_.value.reserved1 = 0;
    // Must follow the read, because the number comes from the snapshot and the old pointer may
    // belong to another action.
    action_ = ActionNumbering::Get(block_.actionId);
}

} // namespace zz::game
