/*
 * Copies the generator to and from its raw 32-byte form and holds one shared instance, built on
 * first use.
 */
#include "game/simulation/kernel/SimRandom.h"

#include "game/network/encoding/GameBinary.h"

namespace zz::game {

void SimRandom::Write(GameBinaryWriter& writer) const { writer.WriteRaw(*this); }

void SimRandom::Read(GameBinaryReader& reader) { reader.ReadRaw(*this); }

SimRandom& SimRandomSource::Instance() {
    static SimRandom instance;
    return instance;
}

} // namespace zz::game
