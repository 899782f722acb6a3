#pragma once

// The engine's JSON reader over one object. A member that is absent leaves
// its field unchanged; members of the wrong type are coerced (numbers from
// other numbers or a string's leading decimal number, booleans from
// "true" in any case or non-zero numbers; anything else stores 0 or false).
// A nested object is entered by a callback and skipped when the member is
// not an object. Bad text logs "JSON parse error: %s" and reads as an
// empty object. The JSON library stays behind this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JsonObjectReader
{
public:
    explicit JsonObjectReader(const std::string& text);
    JsonObjectReader(const char* text, size_t length);
    ~JsonObjectReader();
    JsonObjectReader(const JsonObjectReader&) = delete;
    JsonObjectReader& operator=(const JsonObjectReader&) = delete;

    // The text parsed and its top level is an object.
    bool IsValid() const;
    bool HasMember(const char* name) const;

    void Transfer(uint32_t& field, const char* name);
    void Transfer(int32_t& field, const char* name);
    void Transfer(uint64_t& field, const char* name);
    void Transfer(bool& field, const char* name);
    void Transfer(std::string& field, const char* name);
    // Element by element with the integer coercions; not an array leaves
    // the field unchanged.
    void Transfer(std::vector<int32_t>& field, const char* name);

    typedef std::function<void(JsonObjectReader&)> Visitor;
    // Returns whether the member was an object and was visited.
    bool TransferObject(const char* name, const char* typeName, const Visitor& visit);
    // Every member of the current object that is an object, in order.
    void ForEachObjectMember(const std::function<void(const std::string& name, JsonObjectReader&)>& visit);
    // Every member of the current object with its scalar value, in
    // document order (repeated names included).
    struct MemberValue
    {
        enum Type
        {
            kNull,
            kInt32,  // an integer within 32-bit signed range
            kNumber, // any other number
            kBoolean,
            kString,
            kArray,
            kObject,
        };
        Type type = kNull;
        int32_t integer = 0;
        double real = 0.0;
        bool boolean = false;
        std::string text;
    };
    void ForEachMember(const std::function<void(const std::string& name, const MemberValue& value)>& visit) const;
    // The member's JSON text, compact; empty when absent.
    std::string MemberText(const char* name) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};
