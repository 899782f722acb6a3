#pragma once
// A dictionary that serialises itself in two forms.
//  - XML: inside the dictionary's element, one entry element per pair
//    holding a key element and a value element, each wrapping the value in
//    its type's element ("<string>a</string>", "<int>1</int>"). An empty
//    dictionary element reads as nothing; a key or value of another type
//    than K or V is the invalid-cast error; broken structure the XML error.
//  - Binary: a member list (SerializationInfo) holding the entry count under
//    the count name and then each pair under "Item<index>", 0-based; the
//    members encode into a byte form whose reader checks every length.
//
// Keys and values are the plain scalar types: text, bool, 16/32/64-bit
// integers, float and double.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game {

// Malformed XML or XML of another shape than the reader expects.
class XmlError : public FormatError {
public:
    explicit XmlError(const std::string& message) : FormatError(message) {}
};
// A member list that lacks a member, or bytes that are not a member list.
class SerializationError : public FormatError {
public:
    explicit SerializationError(const std::string& message) : FormatError(message) {}
};

using SerialScalar = std::variant<Text, bool, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double>;

// The XML element name of a scalar kind ("string", "int", ...).
const char* SerialElementName(size_t kind);

// Named members in the order they were added.
class SerializationInfo {
public:
    using Pair = std::pair<SerialScalar, SerialScalar>;
    using Member = std::variant<SerialScalar, Pair>;

    // A name already present raises the argument error.
    void AddValue(TextView name, Member value);
    // A missing member raises the serialization error.
    const Member& Get(TextView name) const;
    int32_t GetInt32(TextView name) const;
    size_t Count() const { return members_.size(); }

    std::vector<uint8_t> ToBytes() const;
    // Raises the serialization error on bytes that do not hold a member list.
    static SerializationInfo FromBytes(const std::vector<uint8_t>& bytes);

private:
    std::vector<std::pair<Text, Member>> members_;
};

namespace serial_detail {
struct XmlEntry {
    size_t keyKind = 0;
    std::string keyText;
    size_t valueKind = 0;
    std::string valueText;
};
std::string WriteXml(const std::string& element, const std::vector<std::pair<SerialScalar, SerialScalar>>& entries);
// The entries of the document's root element; none for an empty element.
std::vector<std::pair<SerialScalar, SerialScalar>> ReadXml(const std::string& xml);

template <class T, class Vs>
struct IndexIn;
template <class T, class... Ts>
struct IndexIn<T, std::variant<Ts...>> {
    static constexpr size_t value = [] {
        size_t i = 0;
        bool found = false;
        ((found || (std::is_same_v<T, Ts> ? (found = true) : (++i, false))), ...);
        return i;
    }();
};
template <class T>
constexpr size_t KindOf() {
    return IndexIn<T, SerialScalar>::value;
}

template <class T>
T Expect(const SerialScalar& v, const char* what) {
    if (const T* p = std::get_if<T>(&v)) return *p;
    throw InvalidCastError(std::string("Unable to cast object of type '") + SerialElementName(v.index()) + "' to type '" +
                           SerialElementName(KindOf<T>()) + "' (" + what + ").");
}
} // namespace serial_detail

template <class K, class V>
class SerializableDictionary {
public:
    static constexpr const char16_t* kCountName = u"Count";
    static constexpr const char16_t* kItemPattern = u"Item";

    SerializableDictionary() = default;

    void Add(K key, V value) {
        if (Find(key)) throw ArgumentError("An item with the same key has already been added.");
        entries_.emplace_back(std::move(key), std::move(value));
    }
    const V* Find(const K& key) const {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    size_t Count() const { return entries_.size(); }
    const std::vector<std::pair<K, V>>& Entries() const { return entries_; }

    // The schema query of the XML form: there is none.
    const void* GetSchema() const { return nullptr; }

    // A whole document whose root is the dictionary's element.
    std::string WriteXml(const std::string& element = "dictionary") const {
        std::vector<std::pair<SerialScalar, SerialScalar>> out;
        out.reserve(entries_.size());
        for (const auto& [k, v] : entries_) out.emplace_back(SerialScalar(std::in_place_type<K>, k), SerialScalar(std::in_place_type<V>, v));
        return serial_detail::WriteXml(element, out);
    }
    // Adds the pairs of the document's root element.
    void ReadXml(const std::string& xml) {
        for (const auto& [k, v] : serial_detail::ReadXml(xml))
            Add(serial_detail::Expect<K>(k, "key"), serial_detail::Expect<V>(v, "value"));
    }

    void GetObjectData(SerializationInfo& info) const {
        info.AddValue(kCountName, SerialScalar(static_cast<int32_t>(entries_.size())));
        for (size_t i = 0; i < entries_.size(); ++i)
            info.AddValue(ItemName(i), SerializationInfo::Pair(SerialScalar(std::in_place_type<K>, entries_[i].first),
                                                               SerialScalar(std::in_place_type<V>, entries_[i].second)));
    }
    // The deserialising constructor's work: count, then each pair by name.
    static SerializableDictionary FromObjectData(const SerializationInfo& info) {
        SerializableDictionary d;
        int32_t count = info.GetInt32(kCountName);
        for (int32_t i = 0; i < count; ++i) {
            const auto* pair = std::get_if<SerializationInfo::Pair>(&info.Get(ItemName(static_cast<size_t>(i))));
            if (!pair) throw InvalidCastError("Specified cast is not valid.");
            d.Add(serial_detail::Expect<K>(pair->first, "key"), serial_detail::Expect<V>(pair->second, "value"));
        }
        return d;
    }

private:
    static Text ItemName(size_t i) { return Text(kItemPattern) + DecimalText(static_cast<int64_t>(i)); }

    std::vector<std::pair<K, V>> entries_;
};

} // namespace zz::game
