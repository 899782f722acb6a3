/*
 * Hands the block over whole, so its field order and size in memory are also its stored layout.
 */
#include "game/data/sim/ActionStateBlock.h"

#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

void ActionStateBlock::Write(const ActionStateBlock& block, GameBinaryWriter& writer)
{
    writer.WriteRaw(block);
}

void ActionStateBlock::Read(ActionStateBlock& block, GameBinaryReader& reader)
{
    reader.ReadRaw(block);
}

} // namespace zz::game
