#pragma once
// The raw state block of an action state slot: its ability value, slot index
// and action id exactly as they lie in memory. Write and Read copy BlockSize
// bytes into or out of the buffer of the memory stream beneath the game's
// binary writer or reader at its position and move the position past them.
// The stream is never grown: a block that does not fit raises the
// index-out-of-range error and copies nothing; a stream that is not a
// memory stream raises the null-reference error. Every padding byte is a
// field kept 0, so snapshots and state hashes see no stray bytes.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "game/data/sim/AbilityValue.h"

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;

struct ActionStateBlock
{
    AbilityValue value;
    int32_t index = -1;    // slot index; -1 = none
    int16_t actionId = -1; // the action's number; -1 = none
    int16_t reserved = 0;  // kept 0

    static void Write(const ActionStateBlock& block, GameBinaryWriter& writer);
    static void Read(ActionStateBlock& block, GameBinaryReader& reader);

    friend bool operator==(const ActionStateBlock&, const ActionStateBlock&) = default;
};

constexpr size_t BlockSize = sizeof(ActionStateBlock);

static_assert(BlockSize == 56);
static_assert(offsetof(ActionStateBlock, index) == 48 && offsetof(ActionStateBlock, actionId) == 52);
static_assert(std::is_trivially_copyable_v<ActionStateBlock>);
static_assert(std::has_unique_object_representations_v<ActionStateBlock>, "no padding byte may reach a snapshot");

} // namespace zz::game
