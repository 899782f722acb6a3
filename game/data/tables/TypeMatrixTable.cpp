/*
 * Builds two indexes over the loaded rows: an 18-cell array addressed by two type indexes and a
 * kind slot, and a list of row pointers in ascending sort order. OnLoaded fills both as locals and
 * stores them last, so a row that raises leaves the members as they were. The pointers refer into
 * the row list and are good only as long as those rows stay in place.
 */
#include <algorithm>
#include <string>

#include "game/data/tables/DataTables.h"

namespace zz::game {

namespace {
// Needs a and b in 0 to 2 and a slot of 0 or 1; (2, 1, 1) gives (2 * 3 + 1) * 2 + 1 = 15.
size_t MatrixCell(int32_t a, int32_t b, int32_t kindSlot) {
    return (static_cast<size_t>(a) * 3 + static_cast<size_t>(b)) * 2 + static_cast<size_t>(kindSlot);
}
} // namespace

void TypeMatrixTable::OnLoaded() {
    std::array<const TypeMatrixRecord*, 18> matrix{};
    for (const TypeMatrixRecord& row : Rows<0>()) {
        // Tested before the negative check, so a row with indexes 3 and -1 is skipped and does not
        // raise.
        if (row.get_TypeIndexA() > 2 || row.get_TypeIndexB() > 2) continue;
        if (row.get_TypeIndexA() < 0 || row.get_TypeIndexB() < 0)
            throw IndexOutOfRangeError("TypeMatrixTable: negative type index in row " + std::to_string(row.get_Id()));
        // A later row for the same cell replaces the earlier one.
        matrix[MatrixCell(row.get_TypeIndexA(), row.get_TypeIndexB(), row.get_KindFlag() ? 0 : 1)] = &row;
    }
    std::vector<const TypeMatrixRecord*> sorted;
    sorted.reserve(Rows<0>().size());
    for (const TypeMatrixRecord& row : Rows<0>()) sorted.push_back(&row);
    // Compared by value: a difference of two far-apart orders would wrap.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TypeMatrixRecord* x, const TypeMatrixRecord* y) { return x->get_SortOrder() < y->get_SortOrder(); });
    matrix_ = matrix;
    sorted_ = std::move(sorted);
}

const TypeMatrixRecord* TypeMatrixTable::GetRow(int32_t position) const {
    if (position < 0 || position >= get_Count()) return nullptr;
    return &Rows<0>()[static_cast<size_t>(position)];
}

const TypeMatrixRecord* TypeMatrixTable::Lookup(int32_t a, int32_t b, int32_t kindBit) const {
    if (a > 2 || b > 2) return nullptr;
    if (a < 0 || b < 0 || kindBit < 0 || kindBit > 1)
        throw IndexOutOfRangeError("TypeMatrixTable.Lookup: (" + std::to_string(a) + ", " + std::to_string(b) + ", " +
                                   std::to_string(kindBit) + ") out of range");
    // Rows with KindFlag set were stored in slot 0, so kindBit 1 has to read slot 0.
    return matrix_[MatrixCell(a, b, 1 - kindBit)];
}

} // namespace zz::game
