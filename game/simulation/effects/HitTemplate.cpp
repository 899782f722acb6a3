/*
 * Turns a hit row into a template of its own, scales base values by level and grade, and decides
 * whom a hit concerns and whether its status effects apply. The constructor allocates every
 * holder, so they can be read before CopyFrom runs.
 */
#include "game/simulation/effects/HitTemplate.h"

#include "game/data/records/TableRecords.h"
#include "game/flow/DataTableManager.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{

HitTemplate::HitTemplate()
    : offsetHolder(std::make_shared<HitOffsetHolder>()), vectorA(std::make_shared<HitFloatTriple>()),
      vectorB(std::make_shared<HitFloatTriple>()), statusTargets(std::make_shared<std::vector<int32_t>>()),
      statusKeys(std::make_shared<std::vector<Text>>())
{
}

// Makes new holders instead of writing into the old ones, because clones share those and would
// change too. damage is set to 0 for the caller to fill in; the source fields, multiplier and
// hitPosition keep their values.
void HitTemplate::CopyFrom(const SkillRecord* source)
{
    if (source == nullptr)
        throw NullReferenceError("HitTemplate.CopyFrom: no hit row");
    const SkillRecord& r = *source;
    row = source;
    rowValue0 = r.get_ValueA();
    damage = 0;
    rowValue1 = r.get_ParamB();
    rowValue2 = r.get_ParamC();
    contactTag = r.get_ParamD();
    targetMode = r.get_ParamE();
    rowFlag0 = r.get_FlagA();
    rowFlag1 = r.get_FlagB();
    rowValue3 = r.get_HitKind();
    rowValue4 = r.get_PauseA();
    rowValue5 = r.get_PauseB();
    offsetHolder = std::make_shared<HitOffsetHolder>();
    offsetHolder->value0 = r.get_PushDistance();
    rowValue6 = r.get_GaugeGain();
    vectorA = std::make_shared<HitFloatTriple>(
        HitFloatTriple{r.get_ShakeAStrength(), r.get_ShakeATime(), r.get_ShakeAFade()});
    vectorB = std::make_shared<HitFloatTriple>(
        HitFloatTriple{r.get_ShakeBStrength(), r.get_ShakeBTime(), r.get_ShakeBFade()});
    text0 = r.get_TextC();
    rowValue7 = r.get_ValueB();
    copied = kFromRow;
    name = r.get_Key();
    statusChance = r.get_EffectChance();
    statusTargets = std::make_shared<std::vector<int32_t>>(r.get_EffectSides().begin(), r.get_EffectSides().end());
    statusKeys = std::make_shared<std::vector<Text>>(r.get_EffectKeys().begin(), r.get_EffectKeys().end());
}

std::unique_ptr<HitTemplate> HitTemplate::Clone() const { return std::make_unique<HitTemplate>(*this); }

// For base 1000, level 3, grade 2 and k 10 the spread is 4, the factor 140 and the result 140000 /
// 10000 = 14. Level 1 with grade 1 gives base / 100. Unsigned arithmetic makes an overflow wrap
// instead of being undefined.
int32_t HitTemplate::ScaleBase(int32_t base, int32_t level, int32_t grade, int32_t k)
{
    const uint32_t spread = static_cast<uint32_t>(level) + 2u * static_cast<uint32_t>(grade) - 3u;
    const auto factor = static_cast<int32_t>(spread * static_cast<uint32_t>(k) + 100u);
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(base) * static_cast<uint32_t>(factor));
    return product / 10000;
}

int32_t HitTemplate::ScaleBase(const SkillRecord* source, int32_t level, int32_t grade)
{
    if (source == nullptr)
        throw NullReferenceError("HitTemplate.ScaleBase: no hit row");
    return ScaleBase(source->get_BaseStrength(), level, grade, DataTableManager::get_Instance()->GrowthPercentA);
}

bool HitTemplate::RollStatusEffects() const
{
    // Returns before the draw, so a hit without a chance leaves the random sequence where it was.
    if (statusChance < 1)
        return false;
    return StatusRollPasses(statusChance, static_cast<int32_t>(SimRandomSource::Range(1, 101)));
}

// Compares by identity. An unknown mode matches no unit.
bool HitTemplate::MatchesTarget(const Unit* target) const
{
    switch (targetMode)
    {
    case 0:
        return true;
    case 1:
        return target == sourceUnit;
    case 2:
        return target != sourceUnit;
    default:
        return false;
    }
}

} // namespace zz::game
