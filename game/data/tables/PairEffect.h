#pragma once
// The battle code's pair effect between two kinds: a cell of the ability
// table's pair matrix, or one of its two presets.
#include "game/data/records/TableRecords.h"

namespace zz::game {

class PairEffect {
public:
    enum class Preset { None, Neutral, Fallback };

    // Copies the row's values and colours.
    explicit PairEffect(const PairEffectRecord& row) : cell_(row.MakeCell()) {}
    // No advantage either way: value 100 percent, both channels off.
    static PairEffect MakeNeutral() { return PairEffect(Preset::Neutral); }
    // What a kind pair without a meaning gets: the neutral value, marked.
    static PairEffect MakeFallback() { return PairEffect(Preset::Fallback); }

    const PairEffectCell& get_Cell() const { return cell_; }
    int32_t get_Value() const { return cell_.value; }
    Preset get_Preset() const { return preset_; }

    static constexpr int32_t kNeutralValue = 100;

private:
    explicit PairEffect(Preset preset) : preset_(preset) { cell_.value = kNeutralValue; }
    PairEffectCell cell_;
    Preset preset_ = Preset::None;
};

} // namespace zz::game
