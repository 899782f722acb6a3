/*
 * Moves the whole record in one raw piece, so changing a field's order or size changes the
 * snapshot format.
 */
#include "game/simulation/teams/TeamFrameState.h"

#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

const int32_t TeamFrameState::Size = static_cast<int32_t>(sizeof(TeamFrameState));

void TeamFrameState::Write(GameBinaryWriter& writer) const
{
    writer.WriteRaw(*this);
}

void TeamFrameState::Read(GameBinaryReader& reader)
{
    reader.ReadRaw(*this);
}

} // namespace zz::game
