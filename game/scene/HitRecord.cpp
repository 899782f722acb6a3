/*
 * Keeps a hit's two names in step with their hashes and moves the data part through binary
 * streams. The setters update text and hash together, so writing a hash directly into the data
 * leaves the text behind. Read goes the other way and looks the texts up from the hashes.
 */
#include "game/scene/HitRecord.h"

#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/FrameState.h"

namespace zz::game
{
namespace
{
// The empty name needs no registration: every record starts with it.
const Text& NameOf(int32_t hash)
{
    static const Text empty;
    static const int32_t emptyHash = StableHash(TextView());
    return hash == emptyHash ? empty : NameHashTable::Get(hash);
}
} // namespace

const int32_t HitRecordData::Size = static_cast<int32_t>(sizeof(HitRecordData));

void HitRecordData::Reset()
{
    sourceKind = kFreshSourceKind;
    firstNameHash = StableHash(TextView());
    secondNameHash = StableHash(TextView());
}

HitRecord::HitRecord()
{
    data.Reset();
}

void HitRecord::SetFirstName(TextView name)
{
    firstName = Text(name);
    data.firstNameHash = StableHash(name);
}

void HitRecord::SetSecondName(TextView name)
{
    secondName = Text(name);
    data.secondNameHash = StableHash(name);
}

void HitRecord::Write(GameBinaryWriter& writer) const
{
    writer.WriteRaw(data);
}

// The unit pointers are left as they were, so the caller has to set them for the record it read.
void HitRecord::Read(GameBinaryReader& reader)
{
    if (reader.BaseStream().AsMemoryStream() == nullptr)
        throw InvalidCastError("HitRecord.Read: the reader's stream is not a memory stream");
    // Reading into a separate value keeps the current data whole when the stream runs short.
    HitRecordData fresh;
    reader.ReadRaw(fresh);
    data = fresh;
    // Both names or neither: a missing hash keeps the previous pair.
    const Text& first = NameOf(data.firstNameHash);
    const Text& second = NameOf(data.secondNameHash);
    firstName = first;
    secondName = second;
}

} // namespace zz::game
