#pragma once
// Models keep their own shallow copies of table rows: a table that reads its
// file again frees its old rows, while a model made before keeps using the
// rows it was built from (lists stay shared with the table's copy).
#include <memory>

namespace zz::game {

template <class Row>
std::shared_ptr<const Row> HoldRow(const Row* row) {
    return row != nullptr ? std::make_shared<const Row>(*row) : nullptr;
}

} // namespace zz::game
