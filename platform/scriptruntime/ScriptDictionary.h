// System.Collections.Generic.Dictionary`2 and KeyValuePair`2: a hash map whose
// keys and values the collector sees (one Entry array, one bucket array).
// Each C++ instantiation Dictionary<K,V> is an inflated class "Dictionary`2" of
// the core library, made on first use, with its nested classes "Enumerator",
// "KeyCollection", "ValueCollection" and the value type "Entry".
//
//   auto* scores = script::Dictionary<script::String*, int32_t>::New();
//   scores->set_Item(name, 3);
//   for (auto pair : *scores) Use(pair.key, pair.value);  // raises if modified meanwhile
//
// Order: enumeration walks the entry array, which is insertion order, except
// that an addition after removals takes the most recently freed entry. It
// depends only on the sequence of Add/Remove/Clear calls — never on hash
// codes, object addresses or capacity — so it is the same in every run.
//
// A C++ iterator holds a raw pointer to the dictionary: keep the dictionary
// reachable (and across co_yield, Rooted) while iterating.
#pragma once

#include "platform/scriptruntime/ScriptComparer.h"

namespace script {

// IDictionary`2 of these arguments (ScriptCorlibValues.h).
Class* ClassGetGenericDictionaryInterface(Class* key, Class* value);

// A key and its value as one value type. The dictionary builds pairs on demand from its entries,
// so a pair is a copy: assigning to its fields leaves the dictionary unchanged, though a reference
// held in it still names the same object.
template <class K, class V>
struct KeyValuePair {
    K key;
    V value;

    K get_Key() const { return key; }
    V get_Value() const { return value; }

    // The per-type cache is tried first, so the description below is only handed over while no
    // class is cached for this K and V. A value type gives two sizes, one with the object header
    // in front and one bare, and passes no factory; the reference classes below give their sizeof,
    // then 0, and a factory.
    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<KeyValuePair>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<K>(), detail::ClassOfValue<V>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "KeyValuePair`2",
                                           uint32_t(kObjectHeaderSize + sizeof(KeyValuePair)), uint32_t(sizeof(KeyValuePair)),
                                           nullptr, &detail::ClassCache<KeyValuePair>::value, arguments, 2, nullptr, &Members});
    }

private:
    static void Members(ClassBuilder& b) {
        b.Field("key", &KeyValuePair::key, kFieldPrivate)
            .Field("value", &KeyValuePair::value, kFieldPrivate)
            .Property("Key", &KeyValuePair::get_Key)
            .Property("Value", &KeyValuePair::get_Value);
    }
};

template <class K, class V>
class Dictionary final : public Object {
public:
    using Pair = KeyValuePair<K, V>;
    // One slot of the entry array. A live slot has a hashCode of zero or more, and that sign is
    // what a scan must test before it reads key or value, because freed slots stay in the array
    // between live ones.
    struct Entry {
        int32_t hashCode;  // -1: free
        int32_t next;      // the chain, or the free list
        K key;
        V value;
        // Passes the dictionary's own class as the enclosing one, so that class is requested
        // before this one is inflated. Enumerator, KeyCollection and ValueCollection do the same.
        static Class* ScriptInflatedClass() {
            if (Class* k = detail::LoadInflated(&detail::ClassCache<Entry>::value)) return k;
            Class* arguments[] = {detail::ClassOfValue<K>(), detail::ClassOfValue<V>()};
            return detail::InflateCorlibClass({"System.Collections.Generic", "Dictionary`2/Entry",
                                               uint32_t(kObjectHeaderSize + sizeof(Entry)), uint32_t(sizeof(Entry)), nullptr,
                                               &detail::ClassCache<Entry>::value, arguments, 2,
                                               Dictionary::ScriptInflatedClass(), &Members});
        }
        static void Members(ClassBuilder& b) {
            b.Field("hashCode", &Entry::hashCode, kFieldPrivate)
                .Field("next", &Entry::next, kFieldPrivate)
                .Field("key", &Entry::key, kFieldPrivate)
                .Field("value", &Entry::value, kFieldPrivate);
        }
    };
    using Core = detail::HashCore<Dictionary, Entry, K, &Entry::key>;
    class Enumerator;
    class KeyCollection;
    class ValueCollection;

    static Dictionary* New() { return static_cast<Dictionary*>(ObjectNewOrRaise(ScriptInflatedClass())); }
    // The capacity is checked before anything is allocated. Zero is allowed and gives the same
    // object as New(), with no call to Initialize.
    static Dictionary* New(int32_t capacity) {
        if (capacity < 0) RaiseArgumentOutOfRange("capacity", "Non-negative number required.");
        Dictionary* d = New();
        if (capacity > 0) Core::Initialize(*d, capacity);
        return d;
    }
    // new Dictionary<string, V>(StringComparer.OrdinalIgnoreCase)
    static Dictionary* NewIgnoringCase()
        requires std::is_same_v<K, String*>
    {
        Dictionary* d = New();
        d->_ignoreCase = true;
        return d;
    }

    // _count is the extent of the entry array used so far, freed slots included, so those are
    // subtracted. After three additions and one removal, _count is 3 and _freeCount is 1, which
    // gives 2.
    int32_t get_Count() const { return _count - _freeCount; }
    // Find gives a negative index for an absent key, which raises here; TryGetValue is the way to
    // read without that exception. The value is returned as a copy.
    V get_Item(K key) {
        int32_t i = Core::Find(*this, CheckKey(key));
        if (i < 0) RaiseKeyNotFound();
        return _entries[i].value;
    }
    // Looks the key up first, then either overwrites the value in place or inserts a new entry.
    // Overwriting keeps the entry's position in the enumeration order and also the key stored at
    // first: in a case-ignoring dictionary, setting "KEY" over "key" leaves "key".
    void set_Item(K key, V value) {
        int32_t i = Core::Find(*this, CheckKey(key));
        if (i >= 0) {
            _entries[i].value = value;
            // Overwriting adds no entry and never reaches Core::Insert, so the version is raised
            // here. A replaced value therefore also ends any enumeration in progress.
            ++_version;
            return;
        }
        // Insert is given only the hash, so it cannot notice a duplicate: the failed Find above is
        // what keeps keys unique. It hands back the slot, and key and value must be filled in
        // before anything else uses the dictionary. The key was already checked for null in the
        // lookup.
        Entry& e = Core::Insert(*this, Core::HashOf(*this, key));
        e.key = key;
        e.value = value;
    }
    // ArgumentException when the key is present.
    void Add(K key, V value) {
        // The lookup comes before any change, so a duplicate key or a null key raises with the
        // dictionary untouched.
        if (Core::Find(*this, CheckKey(key)) >= 0) RaiseArgument("An item with the same key has already been added.", nullptr);
        Entry& e = Core::Insert(*this, Core::HashOf(*this, key));
        e.key = key;
        e.value = value;
    }
    bool Remove(K key) { return Core::Remove(*this, CheckKey(key)); }
    // The output is written in both cases: an absent key sets it to V{}, such as 0 or null, and
    // does not keep what the caller had there. A null key still raises.
    bool TryGetValue(K key, V& value) {
        int32_t i = Core::Find(*this, CheckKey(key));
        value = i >= 0 ? _entries[i].value : V{};
        return i >= 0;
    }
    bool ContainsKey(K key) { return Core::Find(*this, CheckKey(key)) >= 0; }
    // A linear scan over the used part of the entry array, since values are not hashed. The
    // hashCode test must come first, so that a value in a freed slot is not matched.
    bool ContainsValue(V value) {
        for (int32_t i = 0; i < _count; ++i)
            if (_entries[i].hashCode >= 0 && EqualityComparer<V>::Equal(_entries[i].value, value)) return true;
        return false;
    }
    void Clear() { Core::Clear(*this); }
    Enumerator* GetEnumerator();
    KeyCollection* get_Keys();
    ValueCollection* get_Values();

    // Copies one entry into a pair. It does not test whether the slot is live, so callers pass an
    // index obtained from Core::Next that is below _count.
    static Pair PairAt(const Dictionary& d, int32_t i) { return Pair{d._entries[i].key, d._entries[i].value}; }
    using iterator = detail::CheckedIterator<Dictionary, Pair, &PairAt, &Core::Next>;
    // Starts at the first live slot, not simply at slot 0. With slots A, freed, C, the walk visits
    // 0, then 2, and ends at 3, which is _count.
    iterator begin() const { return iterator(this, Core::Next(*this, 0)); }
    // The end is the entry extent, not get_Count(): with freed slots the latter is smaller and
    // would cut off the last entries.
    iterator end() const { return iterator(this, _count); }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<Dictionary>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<K>(), detail::ClassOfValue<V>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "Dictionary`2", sizeof(Dictionary), 0,
                                           detail::FactoryFor<Dictionary>(), &detail::ClassCache<Dictionary>::value,
                                           arguments, 2, nullptr, &Members});
    }

    ArrayOf<int32_t> _buckets;
    ArrayOf<Entry> _entries;
    // Slots used so far, live and freed together; the bound for scans and the end position of
    // iterators.
    int32_t _count = 0;
    // Head of the list of freed slots, linked through Entry::next.
    int32_t _freeList = 0;
    int32_t _freeCount = 0;
    // Enumerators keep a copy of this number and raise when it no longer matches, so every change
    // to the contents must alter it.
    int32_t _version = 0;
    // Both views are made on first request and then kept, so repeated calls return the same
    // object.
    KeyCollection* _keys = nullptr;
    ValueCollection* _values = nullptr;
    // Must be set before the first key goes in, as NewIgnoringCase does: entries store their hash
    // codes, and switching the rule later would leave hashes made under the old one.
    bool _ignoreCase = false;  // string keys compare OrdinalIgnoreCase

private:
    // The key methods of the dictionary pass through here before hashing. The null test is
    // compiled in only for object pointers and arrays; keys such as int32_t have no null, so 0 is
    // an ordinary key. The result refers to the caller's own parameter, so it stays valid for the
    // whole call.
    static const K& CheckKey(const K& key) {
        if constexpr (detail::kIsObjectPtr<K> || detail::IsArrayOf<K>::value)
            if (!key) RaiseArgumentNull("key");
        return key;
    }
    static void Members(ClassBuilder& b);
};

// The managed enumerator (a reference class here) that GetEnumerator returns:
// IEnumerator over KeyValuePair, and IDictionaryEnumerator's Key and Value.
template <class K, class V>
class Dictionary<K, V>::Enumerator final : public Object {
public:
    // Moves to the next live slot at or after _index and copies its pair, so Current needs no
    // further access to the dictionary. With slots A, freed, C, the calls leave _index at 1, then
    // 3, and the third call returns false.
    bool MoveNext() {
        // Checked before the entry array is touched, and on each call, even after the end was
        // reached.
        if (_version != _dictionary->_version) RaiseCollectionModified();
        _index = Core::Next(*_dictionary, _index);
        if (_index >= _dictionary->_count) {
            _current = Pair{};
            _valid = false;
            return false;
        }
        // _index is left one past the slot just read: it names where the next search begins, not
        // the current entry.
        _current = PairAt(*_dictionary, _index++);
        _valid = true;
        return true;
    }
    // Does not raise outside the enumeration: before the first MoveNext and after the last it
    // returns an empty pair, whereas Key and Value raise there.
    Pair get_Current() { return _current; }
    K get_Key() {
        if (!_valid) RaiseInvalidOperation("Enumeration has either not started or has already finished.");
        return _current.key;
    }
    V get_Value() {
        if (!_valid) RaiseInvalidOperation("Enumeration has either not started or has already finished.");
        return _current.value;
    }
    // Goes back to before the first entry, but does not take a new version: after a change to the
    // dictionary this raises too, and a new enumerator is needed.
    void Reset() {
        if (_version != _dictionary->_version) RaiseCollectionModified();
        _index = 0;
        _valid = false;
        _current = Pair{};
    }
    // Nothing to release, since the enumerator holds only a reference to the dictionary and a
    // copied pair.
    void Dispose() {}

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<Enumerator>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<K>(), detail::ClassOfValue<V>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "Dictionary`2/Enumerator", sizeof(Enumerator), 0,
                                           detail::FactoryFor<Enumerator>(), &detail::ClassCache<Enumerator>::value,
                                           arguments, 2, Dictionary::ScriptInflatedClass(), &Members});
    }

    // Set by GetEnumerator. MoveNext and Reset use it without a null test, so an enumerator has to
    // be obtained there.
    Dictionary* _dictionary = nullptr;
    Pair _current{};
    int32_t _version = 0;
    int32_t _index = 0;
    // True only while _current holds an entry; it lets Key and Value tell a real default key, such
    // as 0, from no entry.
    bool _valid = false;

private:
    static void Members(ClassBuilder& b) {
        b.Implements(detail::CorlibClass("System.Collections", "IEnumerator"))
            .Implements(detail::CorlibClass("System.Collections", "IDictionaryEnumerator"))
            .Implements(detail::CorlibClass("System", "IDisposable"))
            .Field("dictionary", &Enumerator::_dictionary, kFieldPrivate)
            .Field("current", &Enumerator::_current, kFieldPrivate)
            .Field("version", &Enumerator::_version, kFieldPrivate)
            .Field("index", &Enumerator::_index, kFieldPrivate)
            .VirtualMethod("MoveNext", &Enumerator::MoveNext)
            .Property("Current", &Enumerator::get_Current)
            .Property("Key", &Enumerator::get_Key)
            .Property("Value", &Enumerator::get_Value)
            .VirtualMethod("Reset", &Enumerator::Reset)
            .VirtualMethod("Dispose", &Enumerator::Dispose);
    }
};

// Live views of the keys and the values, in the dictionary's order.
template <class K, class V>
class Dictionary<K, V>::KeyCollection final : public Object {
public:
    // Holds no keys of its own and asks the dictionary each time, so later additions and removals
    // show through.
    int32_t get_Count() { return _dictionary->get_Count(); }
    bool Contains(K key) { return _dictionary->ContainsKey(key); }
    // Copies the keys to array from index on; ArgumentException when they do not fit.
    void CopyTo(ArrayOf<K> array, int32_t index) {
        if (!array) RaiseArgumentNull("array");
        // An index equal to the length passes here, so an empty collection can be copied to the
        // very end of an array.
        if (index < 0 || index > array.Length()) RaiseArgumentOutOfRange("index");
        // Tested before the first write, so a failed copy leaves the array as it was. With length
        // 5 and index 3 there is room for 2 keys, and a third raises. Subtracting is free of
        // overflow because index already lies within 0 to the length.
        if (array.Length() - index < get_Count())
            RaiseArgument("Destination array is not long enough to copy all the items in the collection. Check array index and length.", nullptr);
        for (K key : *this) array[index++] = key;
    }

    static K KeyAt(const Dictionary& d, int32_t i) { return d._entries[i].key; }
    using iterator = detail::CheckedIterator<Dictionary, K, &KeyAt, &Core::Next>;
    // Iterates over the dictionary itself, with the same slots and order as its own iterator, so
    // keys and values pair up by position as long as nothing changes between the two walks.
    iterator begin() const { return iterator(_dictionary, Core::Next(*_dictionary, 0)); }
    iterator end() const { return iterator(_dictionary, _dictionary->_count); }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<KeyCollection>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<K>(), detail::ClassOfValue<V>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "Dictionary`2/KeyCollection", sizeof(KeyCollection), 0,
                                           detail::FactoryFor<KeyCollection>(), &detail::ClassCache<KeyCollection>::value,
                                           arguments, 2, Dictionary::ScriptInflatedClass(), &Members});
    }

    Dictionary* _dictionary = nullptr;

private:
    static void Members(ClassBuilder& b) {
        b.Field("dictionary", &KeyCollection::_dictionary, kFieldPrivate)
            .Property("Count", &KeyCollection::get_Count)
            .Method("Contains", &KeyCollection::Contains)
            .Method("CopyTo", &KeyCollection::CopyTo);
    }
};

// Counterpart of KeyCollection over the same entries. It has no Contains; a search by value goes
// through the dictionary's ContainsValue.
template <class K, class V>
class Dictionary<K, V>::ValueCollection final : public Object {
public:
    int32_t get_Count() { return _dictionary->get_Count(); }
    void CopyTo(ArrayOf<V> array, int32_t index) {
        if (!array) RaiseArgumentNull("array");
        if (index < 0 || index > array.Length()) RaiseArgumentOutOfRange("index");
        // Like the keys, the values are copied only once all of them are known to fit.
        if (array.Length() - index < get_Count())
            RaiseArgument("Destination array is not long enough to copy all the items in the collection. Check array index and length.", nullptr);
        for (V value : *this) array[index++] = value;
    }

    static V ValueAt(const Dictionary& d, int32_t i) { return d._entries[i].value; }
    using iterator = detail::CheckedIterator<Dictionary, V, &ValueAt, &Core::Next>;
    iterator begin() const { return iterator(_dictionary, Core::Next(*_dictionary, 0)); }
    iterator end() const { return iterator(_dictionary, _dictionary->_count); }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<ValueCollection>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<K>(), detail::ClassOfValue<V>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "Dictionary`2/ValueCollection", sizeof(ValueCollection), 0,
                                           detail::FactoryFor<ValueCollection>(), &detail::ClassCache<ValueCollection>::value,
                                           arguments, 2, Dictionary::ScriptInflatedClass(), &Members});
    }

    Dictionary* _dictionary = nullptr;

private:
    static void Members(ClassBuilder& b) {
        b.Field("dictionary", &ValueCollection::_dictionary, kFieldPrivate)
            .Property("Count", &ValueCollection::get_Count)
            .Method("CopyTo", &ValueCollection::CopyTo);
    }
};

template <class K, class V>
typename Dictionary<K, V>::Enumerator* Dictionary<K, V>::GetEnumerator() {
    auto* e = static_cast<Enumerator*>(ObjectNewOrRaise(Enumerator::ScriptInflatedClass()));
    e->_dictionary = this;
    // Records the state the enumeration belongs to. Without this copy the enumerator would compare
    // against 0 and raise at once on a dictionary that had been changed before.
    e->_version = _version;
    return e;
}

// Creating the view does not alter the version, so asking for the keys during an enumeration does
// not end it.
template <class K, class V>
typename Dictionary<K, V>::KeyCollection* Dictionary<K, V>::get_Keys() {
    if (!_keys) {
        _keys = static_cast<KeyCollection*>(ObjectNewOrRaise(KeyCollection::ScriptInflatedClass()));
        // The back reference must be set before the view is handed out, as its methods use it
        // without a null test.
        _keys->_dictionary = this;
    }
    return _keys;
}

template <class K, class V>
typename Dictionary<K, V>::ValueCollection* Dictionary<K, V>::get_Values() {
    if (!_values) {
        _values = static_cast<ValueCollection*>(ObjectNewOrRaise(ValueCollection::ScriptInflatedClass()));
        _values->_dictionary = this;
    }
    return _values;
}

// Describes the class to the runtime. Script code looks members up by these names, and the
// interface is the one made for exactly this pair of key and value classes.
template <class K, class V>
void Dictionary<K, V>::Members(ClassBuilder& b) {
    b.Implements(ClassGetGenericDictionaryInterface(detail::ClassOfValue<K>(), detail::ClassOfValue<V>()))
        .Implements(detail::CorlibClass("System.Collections", "IDictionary"))
        .Implements(detail::CorlibClass("System.Collections", "ICollection"))
        .Implements(detail::CorlibClass("System.Collections", "IEnumerable"))
        .Field("_buckets", &Dictionary::_buckets, kFieldPrivate)
        .Field("_entries", &Dictionary::_entries, kFieldPrivate)
        .Field("_count", &Dictionary::_count, kFieldPrivate)
        .Field("_freeList", &Dictionary::_freeList, kFieldPrivate)
        .Field("_freeCount", &Dictionary::_freeCount, kFieldPrivate)
        .Field("_version", &Dictionary::_version, kFieldPrivate)
        .Field("_keys", &Dictionary::_keys, kFieldPrivate)
        .Field("_values", &Dictionary::_values, kFieldPrivate)
        .Field("_ignoreCase", &Dictionary::_ignoreCase, kFieldPrivate)
        .Method("Add", &Dictionary::Add)
        .Method("Remove", &Dictionary::Remove)
        .Method("TryGetValue", &Dictionary::TryGetValue)
        .Method("ContainsKey", &Dictionary::ContainsKey)
        .Method("Clear", &Dictionary::Clear)
        .Method("GetEnumerator", &Dictionary::GetEnumerator)
        .Property("Count", &Dictionary::get_Count)
        .Property("Item", &Dictionary::get_Item, &Dictionary::set_Item)
        .Property("Keys", &Dictionary::get_Keys)
        .Property("Values", &Dictionary::get_Values);
    // Taking the method's address instantiates it, and its body needs an equality for V. The
    // condition keeps that from happening for a V without one, so such a dictionary still compiles
    // and merely lacks this method.
    if constexpr (EqualityComparer<V>::kSupported) b.Method("ContainsValue", &Dictionary::ContainsValue);
}

}  // namespace script
