#pragma once
// Two keyed-text data objects beside the combat code: a scale with an index
// and a single flag. Both are made by name through the data-object registry
// once RegisterGameplayRecordKinds has run (the game image does it).
#include <cstdint>

#include "game/data/KeyValueArchive.h"
#include "game/data/actions/DataObjects.h"

namespace zz::game
{

class ScaleIndexRecord final : public DataObjectOf<ScaleIndexRecord>
{
public:
    static constexpr const char16_t* kKindName = u"ScaleIndex";
    static constexpr const char16_t* kScaleKey = u"Scale";
    static constexpr const char16_t* kIndexKey = u"Index";

    float scale = 1.0f;
    int32_t index = -1;

    static ScaleIndexRecord FromText(NullableText text);
    void Serialize(KeyValueArchive& archive) override;
};

class FlagRecord final : public DataObjectOf<FlagRecord>
{
public:
    static constexpr const char16_t* kKindName = u"Flag";
    static constexpr const char16_t* kFlagKey = u"Flag";

    bool flag = false;

    static FlagRecord FromText(NullableText text);
    void Serialize(KeyValueArchive& archive) override;
};

// Adds both kinds to the registry's rows unless they are there already
// (ids after the catalogue's own, no event category).
void RegisterGameplayRecordKinds();

} // namespace zz::game
