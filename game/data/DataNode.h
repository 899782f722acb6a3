#pragma once
// The game's generic in-memory document: a tree of named nodes, each with
// named attribute values (unique names, insertion order) and an ordered list
// of children (names not unique). Records implementing IDataNodeSerializable
// write themselves into a node and read themselves back; the serializers
// turn a tree into JSON or XML text and back (every attribute read from text
// is a String).
//
// Ownership: a node owns its attributes and (shared) its children; a child's
// parent is the node it was last added to, a plain back pointer valid while
// that node lives. Adding checks nothing (no cycle or duplicate test);
// removing a child leaves its parent as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/Vector3.h"
#include "game/data/TextValueConverter.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game {

class DataNode;
class DataNodeValue;

// Classes that save themselves as a subtree; they have a public
// parameterless constructor, through which a read creates them.
class IDataNodeSerializable {
public:
    virtual ~IDataNodeSerializable() = default;
    virtual void Write(DataNode& node) const = 0;
    virtual void Read(DataNode& node) = 0;
    void WriteTo(DataNode& node) const { Write(node); }
    void ReadFrom(DataNode& node) { Read(node); }
};

// The names of the list and collection forms: an entry child per element,
// holding the element under the value name (a dictionary entry also holds
// its key under the key name).
inline constexpr const char16_t* kDataNodeEntryName = u"item";
inline constexpr const char16_t* kDataNodeKeyName = u"key";
inline constexpr const char16_t* kDataNodeValueName = u"value";

template <class T>
struct IsSharedSerializable : std::false_type {};
template <class U>
struct IsSharedSerializable<std::shared_ptr<U>> : std::bool_constant<std::is_base_of_v<IDataNodeSerializable, U>> {
    using Element = U;
};

// Kinds of stored values; also the declared types.
enum class DataType : uint8_t {
    Null, Boolean, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, String,
    Enum, Sequence, Dictionary, Vector3, Color, Other,
};

// An enumeration value: its underlying number and, when known, its name.
struct DataEnum {
    int32_t value = 0;
    Text name;
    bool operator==(const DataEnum&) const = default;
};
// A value of a type no serializer writes (its type's name).
struct DataOther {
    Text typeName;
    bool operator==(const DataOther&) const = default;
};
using DataSequence = std::shared_ptr<std::vector<DataNodeValue>>;
using DataDictionary = std::shared_ptr<std::vector<std::pair<DataNodeValue, DataNodeValue>>>;

class DataNodeValue {
public:
    using Storage = std::variant<std::monostate, bool, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double,
                                 Text, DataEnum, DataSequence, DataDictionary, ZazavEngine::Vector3, ZazavEngine::Color, DataOther>;

    DataNodeValue() = default;
    DataNodeValue(Storage value, DataType declared) : value(std::move(value)), type(declared) {}
    // The declared type is the value's own kind.
    static DataNodeValue Of(Storage value) {
        DataType t = static_cast<DataType>(value.index());
        return DataNodeValue(std::move(value), t);
    }

    DataType Kind() const { return static_cast<DataType>(value.index()); }
    // The text form the serializers write; a null value raises the
    // null-reference error.
    Text ToText() const;

    Storage value;
    DataType type = DataType::Null;
};

// Attribute values by name, in insertion order, names compared exactly.
class DataAttributes {
public:
    size_t Count() const { return entries_.size(); }
    const DataNodeValue* Find(TextView name) const;
    bool Contains(TextView name) const { return Find(name) != nullptr; }
    // False (nothing changed) when the name is present.
    bool TryAdd(TextView name, DataNodeValue value);
    const std::vector<std::pair<Text, DataNodeValue>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<Text, DataNodeValue>> entries_;
    std::unordered_map<Text, size_t, TextHash, std::equal_to<>> index_;
};

using DataNodeRef = std::shared_ptr<DataNode>;

class DataNode {
public:
    explicit DataNode(Text name = Text()) : name_(std::move(name)) {}
    static DataNodeRef Make(Text name) { return std::make_shared<DataNode>(std::move(name)); }

    const Text& Name() const { return name_; }
    void SetName(Text name) { name_ = std::move(name); }
    DataNode* Parent() const { return parent_; }
    void SetParent(DataNode* parent) { parent_ = parent; }
    DataAttributes& Attributes() { return attributes_; }
    const DataAttributes& Attributes() const { return attributes_; }
    std::vector<DataNodeRef>& Children() { return children_; }
    const std::vector<DataNodeRef>& Children() const { return children_; }
    void SetChildren(std::vector<DataNodeRef> children) { children_ = std::move(children); }

    bool IsRoot() const { return parent_ == nullptr; }
    bool HasNoChildren() const { return children_.empty(); }
    int32_t Depth() const;

    // A null child raises the null-reference error; nothing is added.
    DataNodeRef AddChild(DataNodeRef child);
    DataNodeRef AddChild(TextView name);
    bool RemoveChild(const DataNode* child);
    DataNodeRef FindChild(TextView name) const;
    bool TryGetChild(TextView name, DataNodeRef& out) const;
    std::vector<DataNodeRef> FindChildren(TextView name) const;
    // Always true; the list may be empty.
    bool TryGetChildren(TextView name, std::vector<DataNodeRef>& out) const;
    void WriteObject(const IDataNodeSerializable* object);
    // The child is added before a null object raises the null-reference error.
    void AddChildObject(TextView name, const IDataNodeSerializable* object);

    // ---- Typed values.
    // A serializable value writes itself into a new child of that name;
    // otherwise a name already among the attributes raises the duplicate
    // attribute error (the first value stays), else the value is stored with
    // T as its declared type.
    template <class T>
    static void SetValue(DataNode& node, TextView name, const T& value);
    // Texts; a null text stores nothing.
    static void SetValue(DataNode& node, TextView name, const char16_t* text) {
        if (text) SetValue(node, name, Text(text));
    }
    static void SetValue(DataNode& node, TextView name, TextView text) { SetValue(node, name, Text(text)); }
    // A null reference stores nothing.
    template <class T>
    static void SetValue(DataNode& node, TextView name, const T* value) {
        if (value) SetValue(node, name, *value);
    }
    template <class T>
        requires std::is_base_of_v<IDataNodeSerializable, T>
    static void SetValue(DataNode& node, TextView name, const std::shared_ptr<T>& value) {
        if (value) SetValue(node, name, *value);
    }
    // The same operation under its other name.
    template <class T>
    static void WriteValue(DataNode& node, TextView name, const T& value) {
        SetValue(node, name, value);
    }
    static void WriteValue(DataNode& node, TextView name, const char16_t* text) { SetValue(node, name, text); }
    // A serializable T reads itself from the first child of that name; else
    // the attribute: a String converted by TextValueConverter when it has a
    // converter for T, else the value normalised (16/32-bit integers to
    // Int32, 64-bit to Int64) and required to be a T (the invalid-cast error
    // otherwise). The default when absent.
    // A std::shared_ptr of a serializable class is the reference form: null
    // when the child is absent, nothing constructed.
    template <class T>
    static T ReadValue(DataNode& node, TextView name, T defaultValue);
    template <class T>
    static T ReadValue(DataNode& node, TextView name) {
        return ReadValue<T>(node, name, T{});
    }

    // Appends one value per entry child of the node (in child order); a null
    // list raises the null-reference error at the first entry.
    template <class T>
    static void ReadList(std::vector<T>* list, DataNode& node);
    template <class T>
    static void ReadList(std::vector<T>& list, DataNode& node) { ReadList(&list, node); }
    // One entry child per element, in order; the count is read again before
    // each step.
    template <class T>
    static void WriteList(const std::vector<T>* list, DataNode& node);
    template <class T>
    static void WriteList(const std::vector<T>& list, DataNode& node) { WriteList(&list, node); }

    static const char16_t* const kDuplicateAttributeMessage;

private:
    static void AddAttribute(DataNode& node, TextView name, DataNodeValue value);

    DataAttributes attributes_;
    Text name_;
    DataNode* parent_ = nullptr;
    std::vector<DataNodeRef> children_;
};

// ---- How C++ values map onto stored values.
template <class T>
struct DataValueTraits;  // for enums, see below

#define ZZ_DATA_VALUE(T, K)                                                         \
    template <>                                                                     \
    struct DataValueTraits<T> {                                                     \
        static constexpr DataType kType = DataType::K;                              \
        static DataNodeValue::Storage Store(const T& v) { return v; }               \
    };
ZZ_DATA_VALUE(bool, Boolean)
ZZ_DATA_VALUE(int16_t, Int16)
ZZ_DATA_VALUE(uint16_t, UInt16)
ZZ_DATA_VALUE(int32_t, Int32)
ZZ_DATA_VALUE(uint32_t, UInt32)
ZZ_DATA_VALUE(int64_t, Int64)
ZZ_DATA_VALUE(uint64_t, UInt64)
ZZ_DATA_VALUE(float, Single)
ZZ_DATA_VALUE(double, Double)
ZZ_DATA_VALUE(Text, String)
ZZ_DATA_VALUE(ZazavEngine::Vector3, Vector3)
ZZ_DATA_VALUE(ZazavEngine::Color, Color)
ZZ_DATA_VALUE(DataSequence, Sequence)
ZZ_DATA_VALUE(DataDictionary, Dictionary)
ZZ_DATA_VALUE(DataOther, Other)
#undef ZZ_DATA_VALUE

namespace detail {
// The value normalised for a typed read: 16- and 32-bit integers to Int32,
// 64-bit ones to Int64; an unsigned value above the signed range raises the
// overflow error.
DataNodeValue::Storage NormaliseForRead(const DataNodeValue& v);
// The invalid-cast error naming the stored kind and the wanted type.
[[noreturn]] void ThrowInvalidCast(const DataNodeValue::Storage& from, const char* to);

template <class T, class V>
struct IsStored : std::false_type {};
template <class T, class... Ts>
struct IsStored<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};

template <class T>
const char* TypeName() {
    if constexpr (std::is_same_v<T, bool>) return "System.Boolean";
    else if constexpr (std::is_same_v<T, int16_t>) return "System.Int16";
    else if constexpr (std::is_same_v<T, uint16_t>) return "System.UInt16";
    else if constexpr (std::is_same_v<T, int32_t>) return "System.Int32";
    else if constexpr (std::is_same_v<T, uint32_t>) return "System.UInt32";
    else if constexpr (std::is_same_v<T, int64_t>) return "System.Int64";
    else if constexpr (std::is_same_v<T, uint64_t>) return "System.UInt64";
    else if constexpr (std::is_same_v<T, float>) return "System.Single";
    else if constexpr (std::is_same_v<T, double>) return "System.Double";
    else if constexpr (std::is_same_v<T, Text>) return "System.String";
    else return typeid(T).name();
}
} // namespace detail

template <class T>
void DataNode::SetValue(DataNode& node, TextView name, const T& value) {
    if constexpr (std::is_base_of_v<IDataNodeSerializable, T>) {
        // Always a new child, even when one of that name exists.
        DataNodeRef child = node.AddChild(name);
        value.WriteTo(*child);
    } else if constexpr (std::is_enum_v<T>) {
        AddAttribute(node, name, DataNodeValue(DataEnum{static_cast<int32_t>(value), Text()}, DataType::Enum));
    } else {
        AddAttribute(node, name, DataNodeValue(DataValueTraits<T>::Store(value), DataValueTraits<T>::kType));
    }
}

template <class T>
T DataNode::ReadValue(DataNode& node, TextView name, T defaultValue) {
    if constexpr (IsSharedSerializable<T>::value) {
        DataNodeRef child = node.FindChild(name);
        if (!child) return defaultValue;
        auto result = std::make_shared<typename IsSharedSerializable<T>::Element>();
        result->ReadFrom(*child);
        return result;
    } else if constexpr (std::is_base_of_v<IDataNodeSerializable, T>) {
        DataNodeRef child = node.FindChild(name);
        if (!child) return defaultValue;
        T result{};
        result.ReadFrom(*child);
        return result;
    } else {
        const DataNodeValue* v = node.Attributes().Find(name);
        if (!v) return defaultValue;
        if (v->type == DataType::String && !std::holds_alternative<std::monostate>(v->value)) {
            const Text* text = std::get_if<Text>(&v->value);
            if (!text) detail::ThrowInvalidCast(v->value, "System.String");
            T parsed{};
            if (TextValueParser::TryParse<T>(*text, parsed)) return parsed;
        }
        DataNodeValue::Storage n = detail::NormaliseForRead(*v);
        if constexpr (std::is_enum_v<T>) {
            if (auto* e = std::get_if<DataEnum>(&n)) return static_cast<T>(e->value);
        } else if constexpr (std::is_same_v<T, Text>) {
            // A reference type: none reads as none (the empty text here).
            if (std::holds_alternative<std::monostate>(n)) return Text();
            if (auto* same = std::get_if<T>(&n)) return *same;
        } else if constexpr (detail::IsStored<T, DataNodeValue::Storage>::value) {
            if (auto* same = std::get_if<T>(&n)) return *same;
        }
        if (std::holds_alternative<std::monostate>(n)) throw NullReferenceError("the attribute's value is null");
        detail::ThrowInvalidCast(n, detail::TypeName<T>());
    }
}

template <class T>
void DataNode::ReadList(std::vector<T>* list, DataNode& node) {
    for (const DataNodeRef& child : node.Children()) {
        if (child->Name() != kDataNodeEntryName) continue;
        if (!list) throw NullReferenceError("the list to read into is null");
        list->push_back(ReadValue<T>(*child, kDataNodeValueName));
    }
}

template <class T>
void DataNode::WriteList(const std::vector<T>* list, DataNode& node) {
    if (!list) throw NullReferenceError("the list to write is null");
    for (size_t i = 0; i < list->size(); ++i) {
        DataNodeRef entry = node.AddChild(kDataNodeEntryName);
        WriteValue(*entry, kDataNodeValueName, (*list)[i]);
    }
}

} // namespace zz::game
