// System.Collections.Generic.HashSet`1: a set whose items the collector sees.
// Same table as Dictionary`2 (ScriptComparer.h), so the same order rule:
// the slot array's order — insertion order, with freed slots reused last-freed
// first; never hash codes or addresses.
//
//   auto* seen = script::HashSet<Enemy*>::New();
//   if (seen->Add(enemy)) ...
#pragma once

#include "platform/scriptruntime/ScriptComparer.h"

namespace script {

// Holds distinct items in a table of slots and presents it to the managed runtime as a generic
// class. Core, the shared hash table code, does the finding, inserting, removing and clearing on
// the fields declared here, and the set operations are built on it. A freed slot is marked free
// and stays within the first _count slots, so walks go by slot index and must skip it. The runtime
// class is looked up in a cache first and inflated when it is not there yet.
template <class T>
class HashSet final : public Object {
public:
    struct Slot {
        int32_t hashCode;  // -1: free
        int32_t next;
        T value;
        static Class* ScriptInflatedClass() {
            if (Class* k = detail::LoadInflated(&detail::ClassCache<Slot>::value)) return k;
            Class* arguments[] = {detail::ClassOfValue<T>()};
            // The first size counts an object header in front of the struct, the second the bare
            // value as it lies in the slot array. The class of the set is an argument here, so it
            // is obtained before the slot's own class is inflated.
            return detail::InflateCorlibClass({"System.Collections.Generic", "HashSet`1/Slot",
                                               uint32_t(kObjectHeaderSize + sizeof(Slot)), uint32_t(sizeof(Slot)), nullptr,
                                               &detail::ClassCache<Slot>::value, arguments, 1, HashSet::ScriptInflatedClass(),
                                               &Members});
        }
        static void Members(ClassBuilder& b) {
            b.Field("hashCode", &Slot::hashCode, kFieldPrivate)
                .Field("next", &Slot::next, kFieldPrivate)
                .Field("value", &Slot::value, kFieldPrivate);
        }
    };
    using Core = detail::HashCore<HashSet, Slot, T, &Slot::value>;

    static HashSet* New() { return static_cast<HashSet*>(ObjectNewOrRaise(ScriptInflatedClass())); }

    // _count takes in freed slots too: with 5 slots handed out and 2 of them free, the result is
    // 3.
    int32_t get_Count() const { return _count - _freeCount; }
    // False when the item was there already. Null is a valid item.
    bool Add(T item) {
        if (Core::Find(*this, item) >= 0) return false;
        // Insert returns the slot it took, and the item itself is stored here. Find has already
        // ruled out a duplicate.
        Core::Insert(*this, Core::HashOf(*this, item)).value = item;
        return true;
    }
    bool Remove(T item) { return Core::Remove(*this, item); }
    bool Contains(T item) { return Core::Find(*this, item) >= 0; }
    void Clear() { Core::Clear(*this); }
    void UnionWith(HashSet* other) {
        if (!other) RaiseArgumentNull("other");
        if (other == this) return;
        for (T item : *other) Add(item);
    }
    void ExceptWith(HashSet* other) {
        if (!other) RaiseArgumentNull("other");
        // Removing items from the set being enumerated would trip the iterator's change check, so
        // subtracting a set from itself is a plain clear.
        if (other == this) {
            Clear();
            return;
        }
        for (T item : *other) Remove(item);
    }
    void IntersectWith(HashSet* other) {
        if (!other) RaiseArgumentNull("other");
        // Goes by index because Remove changes this set, which an iterator over it would not
        // allow. Free slots are skipped, since their value is not an item.
        for (int32_t i = 0; i < _count; ++i)
            if (_entries[i].hashCode >= 0 && !other->Contains(_entries[i].value)) Remove(_entries[i].value);
    }

    static T ItemAt(const HashSet& s, int32_t i) { return s._entries[i].value; }
    using iterator = detail::CheckedIterator<HashSet, T, &ItemAt, &Core::Next>;
    // Slot 0 may be free, so the starting index comes from Next.
    iterator begin() const { return iterator(this, Core::Next(*this, 0)); }
    // The bound is the slot count, not get_Count: with 5 slots and 2 free, stopping at 3 could
    // miss items in the last slots.
    iterator end() const { return iterator(this, _count); }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<HashSet>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<T>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "HashSet`1", sizeof(HashSet), 0,
                                           detail::FactoryFor<HashSet>(), &detail::ClassCache<HashSet>::value, arguments, 1,
                                           nullptr, &Members});
    }

    ArrayOf<int32_t> _buckets;
    ArrayOf<Slot> _entries;
    int32_t _count = 0;
    int32_t _freeList = 0;
    int32_t _freeCount = 0;
    int32_t _version = 0;

private:
    static void Members(ClassBuilder& b) {
        b.Implements(detail::CorlibClass("System.Collections", "IEnumerable"))
            .Field("_buckets", &HashSet::_buckets, kFieldPrivate)
            .Field("_slots", &HashSet::_entries, kFieldPrivate)
            .Field("_count", &HashSet::_count, kFieldPrivate)
            .Field("_freeList", &HashSet::_freeList, kFieldPrivate)
            .Field("_freeCount", &HashSet::_freeCount, kFieldPrivate)
            .Field("_version", &HashSet::_version, kFieldPrivate)
            .Method("Add", &HashSet::Add)
            .Method("Remove", &HashSet::Remove)
            .Method("Contains", &HashSet::Contains)
            .Method("Clear", &HashSet::Clear)
            .Method("UnionWith", &HashSet::UnionWith)
            .Method("ExceptWith", &HashSet::ExceptWith)
            .Method("IntersectWith", &HashSet::IntersectWith)
            .Property("Count", &HashSet::get_Count);
    }
};

}  // namespace script
