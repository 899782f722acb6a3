#pragma once
// Dynamically typed JSON values: exactly one of nine kinds. Arrays, objects
// and strings are held by reference, so a value handed out is the stored
// instance. Objects keep insertion order; keys match exactly.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class JsonArray;
class JsonObject;
using JsonArrayRef = std::shared_ptr<JsonArray>;
using JsonObjectRef = std::shared_ptr<JsonObject>;

enum class JsonKind : uint8_t { Null, Boolean, Int32, Int64, Float, Double, String, Array, Object };

class JsonValue {
public:
    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool v) : v_(v) {}
    JsonValue(int32_t v) : v_(v) {}
    JsonValue(int64_t v) : v_(v) {}
    JsonValue(float v) : v_(v) {}
    JsonValue(double v) : v_(v) {}
    JsonValue(Text v) : v_(std::make_shared<const Text>(std::move(v))) {}
    JsonValue(const char16_t* v) : JsonValue(Text(v)) {}
    JsonValue(std::shared_ptr<const Text> v) : v_(std::move(v)) {}
    JsonValue(JsonArrayRef v) : v_(std::move(v)) {}
    JsonValue(JsonObjectRef v) : v_(std::move(v)) {}

    JsonKind Kind() const;
    bool IsNull() const { return Kind() == JsonKind::Null; }
    bool AsBoolean() const { return std::get<bool>(v_); }
    int32_t AsInt32() const { return std::get<int32_t>(v_); }
    int64_t AsInt64() const { return std::get<int64_t>(v_); }
    float AsFloat() const { return std::get<float>(v_); }
    double AsDouble() const { return std::get<double>(v_); }
    const Text& AsString() const { return *std::get<std::shared_ptr<const Text>>(v_); }
    const std::shared_ptr<const Text>& StringRef() const { return std::get<std::shared_ptr<const Text>>(v_); }
    const JsonArrayRef& AsArray() const { return std::get<JsonArrayRef>(v_); }
    const JsonObjectRef& AsObject() const { return std::get<JsonObjectRef>(v_); }

    // Same kind and equal contents (arrays and objects compared deeply).
    bool operator==(const JsonValue& other) const;

private:
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::shared_ptr<const Text>, JsonArrayRef, JsonObjectRef> v_;
};

class JsonArray {
public:
    JsonArray() = default;
    JsonArray(std::initializer_list<JsonValue> items) : items_(items) {}
    static JsonArrayRef Make(std::initializer_list<JsonValue> items = {}) { return std::make_shared<JsonArray>(items); }
    size_t Count() const { return items_.size(); }
    const JsonValue& operator[](size_t i) const { return items_[i]; }
    JsonValue& operator[](size_t i) { return items_[i]; }
    void Add(JsonValue v) { items_.push_back(std::move(v)); }
    std::vector<JsonValue>& Items() { return items_; }
    const std::vector<JsonValue>& Items() const { return items_; }

private:
    std::vector<JsonValue> items_;
};

// A key that may be null (a null key raises the argument-null error).
struct JsonKey {
    JsonKey(std::nullptr_t) {}
    JsonKey(const char16_t* s) : isNull(s == nullptr), text(s ? TextView(s) : TextView()) {}
    JsonKey(const Text& s) : isNull(false), text(s) {}
    JsonKey(TextView s) : isNull(false), text(s) {}
    bool isNull = true;
    TextView text;
};

class JsonObject {
public:
    JsonObject() = default;
    static JsonObjectRef Make() { return std::make_shared<JsonObject>(); }
    size_t Count() const { return entries_.size(); }
    // Null when absent; a null key raises the argument-null error.
    const JsonValue* Find(JsonKey key) const;
    bool Contains(JsonKey key) const { return Find(key) != nullptr; }
    // Adds or replaces (a replaced key keeps its place).
    void Set(JsonKey key, JsonValue v);
    // Adds; an existing key raises the duplicate-key error.
    void Add(JsonKey key, JsonValue v);
    bool Remove(JsonKey key);
    const std::vector<std::pair<Text, JsonValue>>& Entries() const { return entries_; }

private:
    size_t IndexOf(TextView key) const;
    void Reindex();

    std::vector<std::pair<Text, JsonValue>> entries_;
    std::unordered_map<Text, size_t, TextHash, std::equal_to<>> index_;
};

// The object or array under `key` of `o`; none when `o` is none or the value
// is absent or of another kind.
const JsonObject* ObjectOrNull(const JsonObject* o, JsonKey key);
const JsonArray* ArrayOrNull(const JsonObject* o, JsonKey key);

// The value's text form: numbers in the invariant culture, Booleans "True"
// and "False", strings as they are, an empty text for null.
Text JsonValueText(const JsonValue& v);

// Shortest round-trip texts of floating-point numbers, invariant culture.
Text FloatText(float v);
Text DoubleText(double v);

} // namespace zz::game
