#pragma once
// Typed reads of JSON trees: an object (or array), a key (or index) and a
// default. A missing object, array or key never fails: lookups give the
// default, or the one shared empty object or array, so they chain. Kind
// tests are exact (an Int32 is not an Int64, a Float not a Double, a
// Boolean not a number); a kind that does not fit raises the invalid-cast
// error, a stored null that must be converted the null-reference error, a
// null key the argument-null error. Texts parse in the invariant culture.
#include <cstdint>
#include <vector>

#include "game/data/JsonValue.h"

namespace zz::game {

class JsonDict {
public:
    // Shared for the whole process; callers only read them.
    static const JsonArrayRef& EmptyList();
    static const JsonObjectRef& EmptyDict();

    static const JsonObjectRef& GetDict(const JsonObject* object, JsonKey key);
    static const JsonArrayRef& GetList(const JsonObject* object, JsonKey key);
    static Text GetString(const JsonObject* object, JsonKey key, const Text& defaultValue);
    static int32_t GetInt(const JsonObject* object, JsonKey key, int32_t defaultValue);
    static int64_t GetLong(const JsonObject* object, JsonKey key, int64_t defaultValue);
    static bool GetBool(const JsonObject* object, JsonKey key, bool defaultValue);
    static int32_t GetIntLoose(const JsonObject* object, JsonKey key, int32_t defaultValue);
    static float GetFloat(const JsonObject* object, JsonKey key, float defaultValue);

    static const JsonObjectRef& GetDictAt(const JsonArray* array, int32_t index);
    static const JsonArrayRef& GetListAt(const JsonArray* array, int32_t index);
    static int32_t GetIntAt(const JsonArray* array, int32_t index);
    static std::vector<int32_t> ToIntList(const JsonArray* array);

    // A debug dump through the warning sink: a heading, then key and value
    // text per entry.
    static void LogDict(TextView label, const JsonObject* object);

    // The same through the shared references.
    static const JsonObjectRef& GetDict(const JsonObjectRef& o, JsonKey k) { return GetDict(o.get(), k); }
    static const JsonArrayRef& GetList(const JsonObjectRef& o, JsonKey k) { return GetList(o.get(), k); }
    static Text GetString(const JsonObjectRef& o, JsonKey k, const Text& d) { return GetString(o.get(), k, d); }
    static int32_t GetInt(const JsonObjectRef& o, JsonKey k, int32_t d) { return GetInt(o.get(), k, d); }
    static int64_t GetLong(const JsonObjectRef& o, JsonKey k, int64_t d) { return GetLong(o.get(), k, d); }
    static bool GetBool(const JsonObjectRef& o, JsonKey k, bool d) { return GetBool(o.get(), k, d); }
    static int32_t GetIntLoose(const JsonObjectRef& o, JsonKey k, int32_t d) { return GetIntLoose(o.get(), k, d); }
    // GetIntLoose under the name the server-data models use.
    static int32_t GetIntFlexible(const JsonObject* o, JsonKey k, int32_t d) { return GetIntLoose(o, k, d); }
    static int32_t GetIntFlexible(const JsonObjectRef& o, JsonKey k, int32_t d) { return GetIntLoose(o.get(), k, d); }
    static float GetFloat(const JsonObjectRef& o, JsonKey k, float d) { return GetFloat(o.get(), k, d); }
    static const JsonObjectRef& GetDictAt(const JsonArrayRef& a, int32_t i) { return GetDictAt(a.get(), i); }
    static const JsonArrayRef& GetListAt(const JsonArrayRef& a, int32_t i) { return GetListAt(a.get(), i); }
    static int32_t GetIntAt(const JsonArrayRef& a, int32_t i) { return GetIntAt(a.get(), i); }
    static std::vector<int32_t> ToIntList(const JsonArrayRef& a) { return ToIntList(a.get()); }
};

// Invariant-culture number texts, as the accessors and archives read them.
// A whole-string decimal Int32 with optional surrounding white space and sign.
bool ParseInt32Text(TextView text, int32_t& out);
// The permissive float style: white space, a leading or trailing sign,
// parentheses, a decimal point, group separators, an exponent and the
// invariant currency sign.
bool ParseFloatText(TextView text, double& out);

} // namespace zz::game
