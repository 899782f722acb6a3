#pragma once

// The engine's JSON writer: an object whose members appear in the order
// written. A nested object or array is filled by a callback and added under
// its name; inside an array the name is ignored and the value appended.
// The JSON library stays behind this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class JsonObjectWriter
{
public:
    // Flags 0 start an empty object.
    explicit JsonObjectWriter(uint32_t flags = 0);
    ~JsonObjectWriter();
    JsonObjectWriter(const JsonObjectWriter&) = delete;
    JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;

    void Transfer(const std::string& value, const char* name);
    void Transfer(const char* value, const char* name);
    void Transfer(uint32_t value, const char* name);
    void Transfer(int32_t value, const char* name);
    void Transfer(uint64_t value, const char* name);
    void Transfer(bool value, const char* name);
    void Transfer(double value, const char* name);

    typedef std::function<void(JsonObjectWriter&)> Filler;
    void TransferObject(const char* name, const Filler& fill);
    void TransferArray(const char* name, const Filler& fill);

    // Compact, or indented with four spaces.
    std::string ToString(bool pretty = false) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};
