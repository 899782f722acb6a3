// System.Collections.Generic.List`1: a managed list whose items the collector
// sees. Each C++ instantiation List<T> is an inflated class "List`1" of the
// core library, made on first use.
//
//   script::List<Enemy*>* enemies = script::List<Enemy*>::New();
//   enemies->Add(enemy);
#pragma once

#include "platform/scriptruntime/ScriptRegistration.h"

namespace script {

namespace detail {
// The inflated class for a generic definition of the core library; the
// builder adds its members. Returns the existing class when another thread won.
Class* InflateCorlibClass(const char* nameSpace, const char* name, uint32_t instanceSize, FactoryFn factory,
                          Class** cache, Class* const* arguments, int argumentCount,
                          void (*members)(ClassBuilder&));
}  // namespace detail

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
        ++_version;
    }
    void Add(T value) {
        if (_size == _items.Length()) Grow();
        _items[_size++] = value;
        ++_version;
    }
    void RemoveAt(int32_t index) {
        if (index < 0 || index >= _size) RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
        for (int32_t i = index; i + 1 < _size; ++i) _items[i] = _items[i + 1];
        _items[--_size] = T{};
        ++_version;
    }
    void Clear() {
        for (int32_t i = 0; i < _size; ++i) _items[i] = T{};
        _size = 0;
        ++_version;
    }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::ClassCache<List>::value) return k;
        Class* arguments[] = {detail::ClassOfValue<T>()};
        return detail::InflateCorlibClass("System.Collections.Generic", "List`1", sizeof(List), detail::FactoryFor<List>(),
                                          &detail::ClassCache<List>::value, arguments, 1, &Members);
    }

    ArrayOf<T> _items;  // the backing array: the list's second field
    int32_t _size = 0;
    int32_t _version = 0;

private:
    void Grow() {
        int32_t capacity = _items.Length() ? _items.Length() * 2 : kDefaultCapacity;
        ArrayOf<T> bigger = ArrayOf<T>::New(capacity);
        for (int32_t i = 0; i < _size; ++i) bigger[i] = _items[i];
        _items = bigger;
    }
    static void Members(ClassBuilder& b) {
        b.Constant("DefaultCapacity", kDefaultCapacity)
            .Field("_items", &List::_items, kFieldPrivate)
            .Field("_size", &List::_size, kFieldPrivate)
            .Field("_version", &List::_version, kFieldPrivate)
            .Method("Add", &List::Add)
            .Method("RemoveAt", &List::RemoveAt)
            .Method("Clear", &List::Clear)
            .Property("Count", &List::get_Count)
            .Property("Item", &List::get_Item, &List::set_Item);
    }
};

}  // namespace script
