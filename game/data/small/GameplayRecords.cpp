/*
 * Turns keyed text into two small records and makes both kinds known to the data-object registry.
 * FromText starts from a record with its default values and hands it to the archive, while
 * Serialize pairs each key with its field. Registration is a separate step that reading text
 * through FromText does not call.
 */
#include "game/data/small/GameplayRecords.h"

namespace zz::game
{

ScaleIndexRecord ScaleIndexRecord::FromText(NullableText text)
{
    ScaleIndexRecord record;
    KeyValueArchive::Deserialize(text, record);
    return record;
}

void ScaleIndexRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kScaleKey, scale);
    KeyValueArchive::SerializeField(archive, kIndexKey, index);
}

FlagRecord FlagRecord::FromText(NullableText text)
{
    FlagRecord record;
    KeyValueArchive::Deserialize(text, record);
    return record;
}

void FlagRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kFlagKey, flag);
}

void RegisterGameplayRecordKinds()
{
    // Offsets from kNoId keep both ids distinct from it, which the lookups below rely on to tell a
    // registered kind from an absent one.
    constexpr int32_t kScaleIndexId = DataObjectRegistry::kNoId + 1;
    constexpr int32_t kFlagId = DataObjectRegistry::kNoId + 2;
    if (DataObjectRegistry::GetId(ScaleIndexRecord::kKindName) == DataObjectRegistry::kNoId)
        DataObjectRegistry::Register(0, kScaleIndexId, ScaleIndexRecord::kKindName, &typeid(ScaleIndexRecord),
                                     &ScaleIndexRecord::Create);
    if (DataObjectRegistry::GetId(FlagRecord::kKindName) == DataObjectRegistry::kNoId)
        DataObjectRegistry::Register(0, kFlagId, FlagRecord::kKindName, &typeid(FlagRecord), &FlagRecord::Create);
}

} // namespace zz::game
