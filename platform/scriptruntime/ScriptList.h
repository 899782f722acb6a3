// System.Collections.Generic.List`1: a managed list whose items the collector
// sees. Each C++ instantiation List<T> is an inflated class "List`1" of the
// core library, made on first use.
//
//   script::List<Enemy*>* enemies = script::List<Enemy*>::New();
//   enemies->Add(enemy);
//   for (Enemy* e : *enemies) ...  // raises if the list changes meanwhile
#pragma once

#include "platform/scriptruntime/ScriptComparer.h"

namespace script {

// Keeps items in order and without gaps at 0 to _size - 1 of a backing array, whose remaining
// length is spare room. Add and Insert call Grow when no room is left, RemoveAt and Clear blank
// the slots they vacate, and none of the methods shrinks the array. Methods that change the
// content also raise _version, which is how an enumeration can tell that the list was altered
// under it. IndexOf, Contains and Remove depend on EqualityComparer, so scripts see them only for
// item types it supports.
template <class T>
class List final : public Object {
public:
    static constexpr int32_t kDefaultCapacity = 4;

    static List* New() { return static_cast<List*>(ObjectNewOrRaise(ScriptInflatedClass())); }

    int32_t get_Count() const { return _size; }
    T get_Item(int32_t index) {
        if (index < 0 || index >= _size) RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
        return _items[index];
    }
    void set_Item(int32_t index, T value) {
        if (index < 0 || index >= _size) RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
        _items[index] = value;
        // Replacing an item counts as a change, so it invalidates a running enumeration just as
        // Add does.
        ++_version;
    }
    void Add(T value) {
        // A length of 0 counts as full, so the first Add allocates.
        if (_size == _items.Length()) Grow();
        _items[_size++] = value;
        ++_version;
    }
    void RemoveAt(int32_t index) {
        if (index < 0 || index >= _size) RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
        // Moves later items down one, which keeps their order: removing index 1 from a, b, c, d
        // gives a, c, d.
        for (int32_t i = index; i + 1 < _size; ++i) _items[i] = _items[i + 1];
        // Blanks the vacated last slot; otherwise the array would still refer to an item that is
        // no longer in the list.
        _items[--_size] = T{};
        ++_version;
    }
    void Clear() {
        // The array itself stays, so refilling up to the old capacity allocates nothing.
        for (int32_t i = 0; i < _size; ++i) _items[i] = T{};
        _size = 0;
        ++_version;
    }
    void Insert(int32_t index, T value) {
        // An index equal to _size is allowed here, unlike in get_Item, set_Item and RemoveAt: it
        // appends.
        if (index < 0 || index > _size) RaiseArgumentOutOfRange("index", "Index must be within the bounds of the List.");
        if (_size == _items.Length()) Grow();
        // Runs from the end so that no item is overwritten before it has moved. Inserting x at 1
        // into a, b, c moves c to 3, then b to 2, leaving 1 for x.
        for (int32_t i = _size; i > index; --i) _items[i] = _items[i - 1];
        _items[index] = value;
        ++_size;
        ++_version;
    }
    int32_t IndexOf(T value) {
        for (int32_t i = 0; i < _size; ++i)
            if (EqualityComparer<T>::Equal(_items[i], value)) return i;
        return -1;
    }
    bool Contains(T value) { return IndexOf(value) >= 0; }
    bool Remove(T value) {
        int32_t i = IndexOf(value);
        // Only the first match is removed; without one, the list and _version stay as they are.
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    // Unstable: equal elements may land in any order. A heap sort, so every
    // access stays within the list whatever the comparison answers (an
    // inconsistent one gives some order, never a read past the end).
    // comparison(a, b) < 0 when a goes first.
    template <class Comparison>
    void Sort(Comparison comparison) {
        const int32_t n = _size;
        auto less = [&](int32_t a, int32_t b) { return comparison(_items[a], _items[b]) < 0; };
        // Sinks the item at root by swapping it with its greater child, until no child is greater
        // or none lies below end.
        auto sift = [&](int32_t root, int32_t end) {
            for (;;) {
                int32_t child = 2 * root + 1;
                if (child >= end) return;
                if (child + 1 < end && less(child, child + 1)) ++child;
                if (!less(root, child)) return;
                T t = _items[root];
                _items[root] = _items[child];
                _items[child] = t;
                root = child;
            }
        };
        // Builds the heap from the last parent back to the root. For n = 5 that starts at index 1,
        // whose children are 3 and 4; for n of 0 or 1 it starts at -1 and does nothing.
        for (int32_t i = n / 2 - 1; i >= 0; --i) sift(i, n);
        // The greatest item left is at 0. It goes to end, outside the shrinking heap, so the
        // sorted part fills from the back.
        for (int32_t end = n - 1; end > 0; --end) {
            T t = _items[0];
            _items[0] = _items[end];
            _items[end] = t;
            sift(0, end);
        }
        ++_version;
    }

    static T At(const List& l, int32_t i) { return l._items[i]; }
    // A list has no holes to skip, so each index is its own next stop.
    static int32_t Step(const List&, int32_t i) { return i; }
    using iterator = detail::CheckedIterator<List, T, &At, &Step>;
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, _size); }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<List>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<T>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "List`1", sizeof(List), 0, detail::FactoryFor<List>(),
                                           &detail::ClassCache<List>::value, arguments, 1, nullptr, &Members});
    }

    ArrayOf<T> _items;  // the backing array: the list's second field
    int32_t _size = 0;
    int32_t _version = 0;

private:
    void Grow() {
        // Capacity runs 4, 8, 16 and so on.
        int32_t capacity = _items.Length() ? _items.Length() * 2 : kDefaultCapacity;
        ArrayOf<T> bigger = ArrayOf<T>::New(capacity);
        for (int32_t i = 0; i < _size; ++i) bigger[i] = _items[i];
        _items = bigger;
    }
    static void Members(ClassBuilder& b) {
        b.Implements(detail::CorlibClass("System.Collections", "IList"))
            .Implements(detail::CorlibClass("System.Collections", "ICollection"))
            .Implements(detail::CorlibClass("System.Collections", "IEnumerable"))
            // The class library's first field: the storage array is the second
            // (what the script-field serializer asks for).
            .Constant("_defaultCapacity", kDefaultCapacity)
            .Field("_items", &List::_items, kFieldPrivate)
            .Field("_size", &List::_size, kFieldPrivate)
            .Field("_version", &List::_version, kFieldPrivate)
            .Method("Add", &List::Add)
            .Method("RemoveAt", &List::RemoveAt)
            .Method("Clear", &List::Clear)
            .Method("Insert", &List::Insert)
            .Property("Count", &List::get_Count)
            .Property("Item", &List::get_Item, &List::set_Item);
        if constexpr (EqualityComparer<T>::kSupported)
            b.Method("IndexOf", &List::IndexOf).Method("Contains", &List::Contains).Method("Remove", &List::Remove);
    }
};

}  // namespace script
