#pragma once

// Keyword names as small process-wide indices (0-255) and the 256-bit set
// that selects a program variant.

#include <cstdint>
#include <string>
#include <vector>

typedef int32_t ShaderKeyword;

enum : int
{
    kMaxShaderKeywords = 256,
    kBuiltinShaderKeywordCount = 28,
};

struct ShaderKeywordMask
{
    uint64_t words[4] = {0, 0, 0, 0};

    void Enable(ShaderKeyword k) { words[(k >> 6) & 3] |= uint64_t(1) << (k & 63); }
    void Disable(ShaderKeyword k) { words[(k >> 6) & 3] &= ~(uint64_t(1) << (k & 63)); }
    bool IsEnabled(ShaderKeyword k) const { return (words[(k >> 6) & 3] >> (k & 63)) & 1; }
    void Reset() { words[0] = words[1] = words[2] = words[3] = 0; }
    int Count() const;
    bool operator==(const ShaderKeywordMask& o) const
    {
        return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] && words[3] == o.words[3];
    }
    bool operator!=(const ShaderKeywordMask& o) const { return !(*this == o); }
    ShaderKeywordMask& operator|=(const ShaderKeywordMask& o)
    {
        for (int i = 0; i < 4; ++i)
            words[i] |= o.words[i];
        return *this;
    }

    // Names separated by single space characters only; new names register.
    static void SetFromString(const char* text, ShaderKeywordMask& mask);
    static void GetNames(const ShaderKeywordMask& mask, std::vector<std::string>& names);
    static void ToString(const ShaderKeywordMask& mask, std::string& text);
};

namespace ShaderKeywordRegistry
{
void Initialize();
void Shutdown();
bool IsInitialized();
// Past the limit: logs once and answers 255 without registering.
ShaderKeyword GetOrCreate(const char* name);
// "" for an index nobody holds.
const char* GetName(ShaderKeyword index);
int GetCount();
} // namespace ShaderKeywordRegistry
