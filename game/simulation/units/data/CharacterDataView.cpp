#include "game/simulation/units/data/CharacterDataView.h"

#include "game/data/records/TableRecords.h"

namespace zz::game
{

int32_t CharacterDataView::GetKindBit() const
{
    const UnitRecord* record = data_->get_Record();
    return record != nullptr && record->get_KindBit() ? 1 : 0;
}

} // namespace zz::game
