/*
 * Builds and searches the node tree, and turns stored values into text or into the kinds typed
 * reads accept. SetValue sends plain values through AddAttribute into DataAttributes, where a
 * vector keeps insertion order and a hash index finds names; serializable objects go into child
 * nodes instead. ReadValue looks attributes up with Find and, when no text conversion yields the
 * wanted type, relies on NormaliseForRead and ThrowInvalidCast.
 */
#include "game/data/DataNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/data/JsonValue.h"

namespace zz::game {

const char16_t* const DataNode::kDuplicateAttributeMessage = u"An attribute with the same name is already in the data node.";

namespace {
// The engine's one-decimal component text, ties away from zero.
Text OneDecimal(float v) {
    // 0.25 becomes 2.5, rounds to 3 and prints as 0.3.
    double t = std::round(static_cast<double>(v) * 10.0);
    // Catches small negatives too: -0.04 rounds to negative zero, which equals 0, so no minus sign
    // is printed.
    if (t == 0) return u"0.0";
    char buf[64];
    // The sign is printed from t, because -5 / 10 is 0 in integers and -0.5 would lose its minus.
    long long whole = static_cast<long long>(std::fabs(t));
    std::snprintf(buf, sizeof buf, "%s%lld.%lld", t < 0 ? "-" : "", whole / 10, whole % 10);
    return WidenAscii(buf);
}
Text ThreeDecimals(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return WidenAscii(buf);
}
} // namespace

// Enums stored by SetValue carry no name and so print their number; lists and dictionaries give a
// type name, not their contents.
Text DataNodeValue::ToText() const {
    return std::visit(
        [](const auto& v) -> Text {
            using V = std::decay_t<decltype(v)>;
            // Branch order matters: bool and uint64_t are integral too, so they must precede the
            // general integer branch, which would print true as 1 and uint64_t values above
            // INT64_MAX as negative.
            if constexpr (std::is_same_v<V, std::monostate>) throw NullReferenceError("the attribute's value is null");
            else if constexpr (std::is_same_v<V, bool>) return v ? u"True" : u"False";
            else if constexpr (std::is_same_v<V, float>) return FloatText(v);
            else if constexpr (std::is_same_v<V, double>) return DoubleText(v);
            else if constexpr (std::is_same_v<V, uint64_t>) return WidenAscii(std::to_string(v));
            else if constexpr (std::is_integral_v<V>) return DecimalText(static_cast<int64_t>(v));
            else if constexpr (std::is_same_v<V, Text>) return v;
            else if constexpr (std::is_same_v<V, DataEnum>) return v.name.empty() ? DecimalText(v.value) : v.name;
            else if constexpr (std::is_same_v<V, ZazavEngine::Vector3>)
                return u"(" + OneDecimal(v.x) + u", " + OneDecimal(v.y) + u", " + OneDecimal(v.z) + u")";
            else if constexpr (std::is_same_v<V, ZazavEngine::Color>)
                return u"RGBA(" + ThreeDecimals(v.r) + u", " + ThreeDecimals(v.g) + u", " + ThreeDecimals(v.b) + u", " +
                       ThreeDecimals(v.a) + u")";
            else if constexpr (std::is_same_v<V, DataSequence>) return u"System.Collections.Generic.List`1[System.Object]";
            else if constexpr (std::is_same_v<V, DataDictionary>)
                return u"System.Collections.Generic.Dictionary`2[System.Object,System.Object]";
            else return v.typeName;
        },
        value);
}

// The pointer leads into the entries vector, so a later TryAdd may leave it dangling.
const DataNodeValue* DataAttributes::Find(TextView name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool DataAttributes::TryAdd(TextView name, DataNodeValue value) {
    if (index_.find(name) != index_.end()) return false;
    Text key(name);
    // The size before the append is the new entry's position, so this must precede the next line,
    // which also moves the key away. Entries are never removed or reordered, so positions stay
    // right.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
}

// Counts the steps up to the root, which has depth 0; the parent chain must be free of cycles for
// the loop to end.
int32_t DataNode::Depth() const {
    int32_t depth = 0;
    for (const DataNode* p = parent_; p; p = p->parent_) ++depth;
    return depth;
}

DataNodeRef DataNode::AddChild(DataNodeRef child) {
    if (!child) throw NullReferenceError("the child node is null");
    // A child already held by another node stays in that node's list too; just its parent changes.
    child->parent_ = this;
    children_.push_back(child);
    return child;
}

DataNodeRef DataNode::AddChild(TextView name) { return AddChild(Make(Text(name))); }

// Matches by address, not by name, and removes one occurrence if the node was added twice.
bool DataNode::RemoveChild(const DataNode* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const DataNodeRef& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    children_.erase(it);
    return true;
}

DataNodeRef DataNode::FindChild(TextView name) const {
    for (const DataNodeRef& c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

bool DataNode::TryGetChild(TextView name, DataNodeRef& out) const {
    out = FindChild(name);
    return out != nullptr;
}

std::vector<DataNodeRef> DataNode::FindChildren(TextView name) const {
    std::vector<DataNodeRef> out;
    for (const DataNodeRef& c : children_)
        if (c->name_ == name) out.push_back(c);
    return out;
}

bool DataNode::TryGetChildren(TextView name, std::vector<DataNodeRef>& out) const {
    out = FindChildren(name);
    return true;
}

// Writes into this node itself, whereas AddChildObject makes a new child first.
void DataNode::WriteObject(const IDataNodeSerializable* object) {
    if (!object) throw NullReferenceError("the object to write is null");
    object->Write(*this);
}

void DataNode::AddChildObject(TextView name, const IDataNodeSerializable* object) {
    DataNodeRef child = AddChild(name);
    if (!object) throw NullReferenceError("the object to write is null");
    object->Write(*child);
}

void DataNode::AddAttribute(DataNode& node, TextView name, DataNodeValue value) {
    if (!node.attributes_.TryAdd(name, std::move(value))) throw ArgumentError(std::string("DataNode.SetValue: ") +
                                                                              "An attribute with the same name is already in the data node.");
}

namespace detail {

// Lets an int32_t read accept a stored int16_t 5, since the result then holds an int32_t; kinds
// not listed pass through unchanged.
DataNodeValue::Storage NormaliseForRead(const DataNodeValue& v) {
    if (auto* p = std::get_if<int16_t>(&v.value)) return static_cast<int32_t>(*p);
    if (auto* p = std::get_if<uint16_t>(&v.value)) return static_cast<int32_t>(*p);
    if (auto* p = std::get_if<uint32_t>(&v.value)) {
        // A plain cast would turn 3000000000 into a negative number.
        if (*p > static_cast<uint32_t>(INT32_MAX)) throw OverflowError("Value was either too large or too small for an Int32.");
        return static_cast<int32_t>(*p);
    }
    if (auto* p = std::get_if<uint64_t>(&v.value)) {
        if (*p > static_cast<uint64_t>(INT64_MAX)) throw OverflowError("Value was either too large or too small for an Int64.");
        return static_cast<int64_t>(*p);
    }
    return v.value;
}

void ThrowInvalidCast(const DataNodeValue::Storage& from, const char* to) {
    // Indexed by the variant's alternative, so the names must keep the order of Storage: a Text
    // has index 10 and gives System.String.
    static const char* const kNames[] = {
        "null", "System.Boolean", "System.Int16", "System.UInt16", "System.Int32", "System.UInt32", "System.Int64",
        "System.UInt64", "System.Single", "System.Double", "System.String", "System.Enum",
        "System.Collections.Generic.List`1[System.Object]",
        "System.Collections.Generic.Dictionary`2[System.Object,System.Object]", "ZazavEngine.Vector3", "ZazavEngine.Color",
        "System.Object"};
    size_t i = from.index();
    // The bound also covers a variant left without a value, whose index is variant_npos.
    const char* name = i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "System.Object";
    throw InvalidCastError(std::string("Unable to cast object of type '") + name + "' to type '" + to + "'.");
}

} // namespace detail

} // namespace zz::game
