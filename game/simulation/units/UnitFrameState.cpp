#include "game/simulation/units/UnitFrameState.h"

#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

void UnitFrameState::ResetIds()
{
    auxId = -1;
    for (int16_t& id : revertIds) id = -1;
    visualRefId = -1;
    auxValue = 0;
    hurtboxOff = 0;
    flagB = 0;
}

void UnitFrameState::Write(GameBinaryWriter& writer) const
{
    writer.WriteRaw(*this);
}

void UnitFrameState::Read(GameBinaryReader& reader)
{
    reader.ReadRaw(*this);
}

} // namespace zz::game
