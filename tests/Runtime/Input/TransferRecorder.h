/*
 * Types under test pass their members to Transfer, which appends an entry to fields first and only
 * then descends into containers or into a value's own Transfer. All nested calls share the depth
 * counter and put it back on return. The recorder itself assigns nothing to the values, even with
 * reading set.
 */
#pragma once

// A transfer visitor that records the serialized names and type names in
// visiting order, standing in for the real backends in tests.

#include <string>
#include <type_traits>
#include <vector>

struct TransferRecorder
{
    struct Field
    {
        std::string name;
        std::string type;
        int depth;
    };

    bool reading = false;
    std::vector<Field> fields;
    std::vector<int> versions;
    int aligns = 0;
    int depth = 0;

    bool IsReading() const { return reading; }
    bool IsWriting() const { return !reading; }
    int storedVersion = 0; // the version of the data being read
    void SetVersion(int version) { versions.push_back(version); }
    // False whenever reading is off; with storedVersion 1 it holds for 1 and 2 but not for 0.
    bool IsVersionSmallerOrEqual(int version) const { return reading && storedVersion <= version; }
    void Align() { aligns++; }

    template <class T>
    void Transfer(T& value, const char* name)
    {
        fields.push_back({name, TypeName(value), depth});
        // A std::string also has begin, end and size, so it is excluded by name and stays a single
        // entry.
        if constexpr (requires { value.begin(); value.end(); value.size(); } && !std::is_same_v<T, std::string>)
        {
            depth++;
            // A vector of two floats at depth 0 gives itself at 0, this entry at 1 and two data
            // entries at 2.
            fields.push_back({"Array", "Array", depth});
            depth++;
            for (auto& element : value)
                Transfer(element, "data");
            depth -= 2;
        }
        else if constexpr (requires { value.Transfer(*this); })
        {
            depth++;
            value.Transfer(*this);
            depth--;
        }
    }

    static std::string TypeName(float&) { return "float"; }
    static std::string TypeName(int&) { return "int"; }
    static std::string TypeName(bool&) { return "bool"; }
    static std::string TypeName(std::string&) { return "string"; }
    template <class T>
    static std::string TypeName(std::vector<T>&)
    {
        return "vector";
    }
    template <class T>
    static std::string TypeName(T&)
    {
        return T::GetTypeString();
    }
};
