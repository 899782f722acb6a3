/*
 * Writes, reads and prints the combat value records and runs the skill-slot callback chain. The
 * quad goes vector by vector while the integer triple goes as one raw block. The keyed records
 * name their field once, in a Serialize that serves both directions.
 */
#include "game/combat/CombatRecords.h"

#include "game/data/KeyValueArchive.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/TextWriter.h"

namespace zz::game
{
namespace
{
std::string Narrow(const Text& t)
{
    std::string out;
    for (char16_t c : t) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
} // namespace

void FixedQuad::Write(GameBinaryWriter& writer) const
{
    // Read walks the same order a, b, c, d; changing one alone would swap vectors in the stream.
    for (const FixedVector3* v : {&a, &b, &c, &d}) FixedVector3::Write(*v, writer);
}

void FixedQuad::Read(GameBinaryReader& reader)
{
    for (FixedVector3* v : {&a, &b, &c, &d}) FixedVector3::Read(*v, reader);
}

void FixedQuad::Dump(std::string& text, int32_t indent) const
{
    // Built apart and moved in at the end, so a throw on the way leaves text as it was.
    std::string out = text + StringUtil::Indent(indent + 1);
    const FixedVector3* vs[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i)
    {
        out += kLabels[i];
        out += Narrow(FixedVector3::ToString(*vs[i]));
    }
    out += kEnd;
    text = std::move(out);
}

void IntTriple::Write(GameBinaryWriter& writer) const
{
    writer.WriteRaw(*this);
}

void IntTriple::Read(GameBinaryReader& reader)
{
    reader.ReadRaw(*this);
}

PositionRecord PositionRecord::Deserialize(NullableText text)
{
    PositionRecord record;
    KeyValueArchive::Deserialize(text, record);
    return record;
}

void PositionRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kPositionKey, holder.position);
}

PlainTextRecord PlainTextRecord::Deserialize(NullableText text)
{
    PlainTextRecord record;
    KeyValueArchive::Deserialize(text, record);
    return record;
}

void PlainTextRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kTextKey, text);
}

void SkillSlotCallback::Invoke(SkillSlot* slot, int32_t value) const
{
    if (targets_.empty()) throw NullReferenceError("SkillSlotCallback: no target");
    // A target that throws ends the walk, and the later targets are not called.
    for (const Target& t : targets_) t(slot, value);
}

SkillSlotCallback::AsyncResult SkillSlotCallback::BeginInvoke(SkillSlot* slot, int32_t value) const
{
    // The targets run here, on the caller's thread, so their exceptions leave BeginInvoke and not
    // EndInvoke.
    Invoke(slot, value);
    return AsyncResult{true};
}

void SkillSlotCallback::EndInvoke(const AsyncResult& result) const
{
    // A default-made handle has completed false and is refused.
    if (!result.completed) throw InvalidOperationError("SkillSlotCallback: the call was not begun");
}

} // namespace zz::game
