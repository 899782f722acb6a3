// EqualityComparer<T>.Default of the core library, and the hash table that
// Dictionary<K,V> and HashSet<T> share.
//
// Keys compare as the managed world compares them: numbers by value (NaN equals
// NaN, 0 equals -0), enums by their value, references with Object::Equals and
// Object::GetHashCode (identity unless a class overrides them; strings by
// content). A structure used as a key declares
//   bool Equals(const Key&) const;  int32_t GetHashCode() const;
#pragma once

#include "platform/scriptruntime/ScriptRegistration.h"

#include <cstring>
#include <type_traits>

namespace script {

template <class T>
struct EqualityComparer {
    static constexpr bool kMembers = requires(const T& a) { a.GetHashCode(); a.Equals(a); };
    static constexpr bool kBits = std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>;
    static constexpr bool kSupported = std::is_arithmetic_v<T> || std::is_enum_v<T> || detail::kIsObjectPtr<T> ||
                                       detail::IsArrayOf<T>::value || kMembers || kBits;

    static int32_t Hash(const T& v) {
        if constexpr (std::is_enum_v<T>) {
            using U = std::underlying_type_t<T>;
            return EqualityComparer<U>::Hash(static_cast<U>(v));
        } else if constexpr (std::is_same_v<T, bool>) {
            return v ? 1 : 0;
        } else if constexpr (std::is_same_v<T, char16_t>) {
            return static_cast<int32_t>(uint32_t(v) | (uint32_t(v) << 16));
        } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
            return static_cast<int32_t>(v);
        } else if constexpr (std::is_integral_v<T>) {
            auto u = static_cast<uint64_t>(v);
            return static_cast<int32_t>(static_cast<uint32_t>(u) ^ static_cast<uint32_t>(u >> 32));
        } else if constexpr (std::is_floating_point_v<T>) {
            if (v == 0) return 0;  // 0 and -0 are equal
            if (v != v) return 0x7FC00000;  // every NaN
            if constexpr (sizeof(T) == 4) {
                int32_t bits;
                std::memcpy(&bits, &v, 4);
                return bits;
            } else {
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
            }
        } else if constexpr (detail::kIsObjectPtr<T>) {
            using P = std::remove_cv_t<std::remove_pointer_t<T>>;
            return v ? const_cast<P*>(v)->GetHashCode() : 0;
        } else if constexpr (detail::IsArrayOf<T>::value) {
            return ObjectGetHashCode(v.Get());
        } else if constexpr (kMembers) {
            return v.GetHashCode();
        } else {
            static_assert(kBits, "a structure key declares Equals(const T&) const and GetHashCode() const");
            uint32_t h = 2166136261u;
            const auto* p = reinterpret_cast<const unsigned char*>(&v);
            for (size_t i = 0; i < sizeof(T); ++i) h = (h ^ p[i]) * 16777619u;
            return static_cast<int32_t>(h);
        }
    }
    static bool Equal(const T& a, const T& b) {
        if constexpr (std::is_floating_point_v<T>) {
            return a == b || (a != a && b != b);
        } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            return a == b;
        } else if constexpr (detail::kIsObjectPtr<T>) {
            using P = std::remove_cv_t<std::remove_pointer_t<T>>;
            return a == b || (a && b && const_cast<P*>(a)->Equals(const_cast<P*>(b)));
        } else if constexpr (detail::IsArrayOf<T>::value) {
            return a.Get() == b.Get();
        } else if constexpr (kMembers) {
            return a.Equals(b);
        } else {
            static_assert(kBits, "a structure declares Equals(const T&) const and GetHashCode() const");
            return std::memcmp(&a, &b, sizeof(T)) == 0;
        }
    }
};

// Upper case of the invariant culture for the characters a protocol name can
// hold (ASCII and Latin-1): never the device's language, so a Turkish 'i'
// cannot change a key.
inline char16_t ToUpperInvariant(char16_t c) {
    if (c >= u'a' && c <= u'z') return char16_t(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    return c;
}

// StringComparer.OrdinalIgnoreCase: characters compared after upper-casing.
struct OrdinalIgnoreCase {
    static int32_t Hash(String* s) {
        if (!s) return 0;
        uint32_t h = 2166136261u;
        for (int32_t i = 0; i < s->Length(); ++i) h = (h ^ ToUpperInvariant(s->Chars()[i])) * 16777619u;
        return static_cast<int32_t>(h);
    }
    static bool Equal(String* a, String* b) {
        if (a == b) return true;
        if (!a || !b || a->Length() != b->Length()) return false;
        for (int32_t i = 0; i < a->Length(); ++i)
            if (ToUpperInvariant(a->Chars()[i]) != ToUpperInvariant(b->Chars()[i])) return false;
        return true;
    }
};

namespace detail {

// The hash table of an Owner with the fields
//   ArrayOf<int32_t> _buckets;  // 1 + index of the chain's first entry; 0 empty
//   ArrayOf<E> _entries;        // E: hashCode (-1 when free), next, the key field
//   int32_t _count;             // entries in use or freed
//   int32_t _freeList, _freeCount, _version;
// and, for string keys, optionally bool _ignoreCase (OrdinalIgnoreCase keys).
// Entries keep their index for life; freed ones are reused last-freed first.
// Iteration walks _entries in index order, so it depends on the sequence of
// additions and removals only, never on hash codes, addresses or capacity.
template <class Owner, class E, class K, K E::*KeyField>
struct HashCore {
    using Cmp = EqualityComparer<K>;
    static constexpr int32_t kMinCapacity = 4;

    static bool IgnoresCase(const Owner& o) {
        if constexpr (std::is_same_v<K, String*> && requires { o._ignoreCase; }) return o._ignoreCase;
        else return false;
    }
    static uint32_t HashOf(const Owner& o, const K& key) {
        if constexpr (std::is_same_v<K, String*>)
            if (IgnoresCase(o)) return static_cast<uint32_t>(OrdinalIgnoreCase::Hash(key)) & 0x7FFFFFFFu;
        return static_cast<uint32_t>(Cmp::Hash(key)) & 0x7FFFFFFFu;
    }
    static bool Equal(const Owner& o, const K& a, const K& b) {
        if constexpr (std::is_same_v<K, String*>)
            if (IgnoresCase(o)) return OrdinalIgnoreCase::Equal(a, b);
        return Cmp::Equal(a, b);
    }
    // A multiplicative mix, then a range reduction: any bucket count works.
    static int32_t Bucket(uint32_t hash, int32_t buckets) {
        return static_cast<int32_t>((uint64_t(hash * 0x9E3779B9u) * uint32_t(buckets)) >> 32);
    }

    static int32_t Find(const Owner& o, const K& key) {
        if (!o._buckets) return -1;
        uint32_t h = HashOf(o, key);
        const E* entries = o._entries.Data();
        for (int32_t i = o._buckets[Bucket(h, o._buckets.Length())] - 1; i >= 0; i = entries[i].next)
            if (static_cast<uint32_t>(entries[i].hashCode) == h && Equal(o, entries[i].*KeyField, key)) return i;
        return -1;
    }

    // A new entry for a key of hash h (not present); the caller stores key and value.
    static E& Insert(Owner& o, uint32_t h) {
        if (!o._buckets) Initialize(o, 0);
        int32_t index;
        if (o._freeCount > 0) {
            index = o._freeList;
            o._freeList = o._entries[index].next;
            --o._freeCount;
        } else {
            if (o._count == o._entries.Length()) Resize(o, o._count * 2);
            index = o._count++;
        }
        int32_t b = Bucket(h, o._buckets.Length());
        E& e = o._entries[index];
        e.hashCode = static_cast<int32_t>(h);
        e.next = o._buckets[b] - 1;
        o._buckets[b] = index + 1;
        ++o._version;
        return e;
    }

    static bool Remove(Owner& o, const K& key) {
        if (!o._buckets) return false;
        uint32_t h = HashOf(o, key);
        int32_t b = Bucket(h, o._buckets.Length());
        E* entries = o._entries.Data();
        for (int32_t prev = -1, i = o._buckets[b] - 1; i >= 0; prev = i, i = entries[i].next) {
            if (static_cast<uint32_t>(entries[i].hashCode) != h || !Equal(o, entries[i].*KeyField, key)) continue;
            if (prev < 0) o._buckets[b] = entries[i].next + 1;
            else entries[prev].next = entries[i].next;
            entries[i] = E{};  // drops the references
            entries[i].hashCode = -1;
            entries[i].next = o._freeCount > 0 ? o._freeList : -1;
            o._freeList = i;
            ++o._freeCount;
            ++o._version;
            return true;
        }
        return false;
    }

    static void Clear(Owner& o) {
        if (o._count == 0) return;
        std::memset(static_cast<void*>(o._buckets.Data()), 0, sizeof(int32_t) * size_t(o._buckets.Length()));
        for (int32_t i = 0; i < o._count; ++i) o._entries[i] = E{};
        o._count = 0;
        o._freeList = -1;
        o._freeCount = 0;
        ++o._version;
    }

    static void Initialize(Owner& o, int32_t capacity) {
        if (capacity < kMinCapacity) capacity = kMinCapacity;
        o._buckets = ArrayOf<int32_t>::New(capacity);
        o._entries = ArrayOf<E>::New(capacity);
        o._freeList = -1;
    }

    static void Resize(Owner& o, int32_t capacity) {
        if (capacity < kMinCapacity) capacity = kMinCapacity;
        if (capacity < o._count || capacity > 0x3FFFFFFF) RaiseCorlib("System", "OutOfMemoryException", nullptr);
        ArrayOf<E> entries = ArrayOf<E>::New(capacity);
        ArrayOf<int32_t> buckets = ArrayOf<int32_t>::New(capacity);
        for (int32_t i = 0; i < o._count; ++i) entries[i] = o._entries[i];
        for (int32_t i = 0; i < o._count; ++i) {
            if (entries[i].hashCode < 0) continue;
            int32_t b = Bucket(static_cast<uint32_t>(entries[i].hashCode), capacity);
            entries[i].next = buckets[b] - 1;
            buckets[b] = i + 1;
        }
        o._entries = entries;
        o._buckets = buckets;
    }

    // The first entry in use at or after index, or o._count.
    static int32_t Next(const Owner& o, int32_t index) {
        while (index < o._count && o._entries[index].hashCode < 0) ++index;
        return index;
    }
};

// A C++ iterator over an owner's slots that raises, like the managed
// enumerators, when the owner changed since the iteration began.
template <class Owner, class Value, Value (*Get)(const Owner&, int32_t), int32_t (*Step)(const Owner&, int32_t)>
class CheckedIterator {
public:
    CheckedIterator(const Owner* owner, int32_t index) : m_Owner(owner), m_Index(index), m_Version(owner->_version) {}
    Value operator*() const { return Get(*m_Owner, m_Index); }
    CheckedIterator& operator++() {
        if (m_Version != m_Owner->_version) RaiseCollectionModified();
        m_Index = Step(*m_Owner, m_Index + 1);
        return *this;
    }
    bool operator==(const CheckedIterator& other) const { return m_Index == other.m_Index; }
    bool operator!=(const CheckedIterator& other) const { return m_Index != other.m_Index; }

private:
    const Owner* m_Owner;
    int32_t m_Index;
    int32_t m_Version;
};

}  // namespace detail

}  // namespace script
