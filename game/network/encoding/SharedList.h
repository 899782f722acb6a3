#pragma once
// A list held by reference: copies of a record share it, as the records of
// the game's data layer share their lists with the records copied from them.
// Never null: a default-constructed list is a new empty one.
#include <cstddef>
#include <memory>
#include <vector>

namespace zz::game {

template <class T>
class SharedList {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedList() : items_(std::make_shared<std::vector<T>>()) {}
    SharedList(std::initializer_list<T> items) : items_(std::make_shared<std::vector<T>>(items)) {}
    explicit SharedList(std::vector<T> items) : items_(std::make_shared<std::vector<T>>(std::move(items))) {}

    size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    void reserve(size_t n) { items_->reserve(n); }
    void push_back(T value) { items_->push_back(std::move(value)); }
    void clear() { items_->clear(); }
    T& operator[](size_t i) { return (*items_)[i]; }
    const T& operator[](size_t i) const { return (*items_)[i]; }
    iterator begin() { return items_->begin(); }
    iterator end() { return items_->end(); }
    const_iterator begin() const { return items_->begin(); }
    const_iterator end() const { return items_->end(); }
    std::vector<T>& Items() { return *items_; }
    const std::vector<T>& Items() const { return *items_; }
    bool SharesWith(const SharedList& other) const { return items_ == other.items_; }
    // Equal contents (not identity).
    bool operator==(const SharedList& other) const { return *items_ == *other.items_; }

private:
    std::shared_ptr<std::vector<T>> items_;
};

} // namespace zz::game
