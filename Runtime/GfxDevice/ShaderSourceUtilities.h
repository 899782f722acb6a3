#pragma once

// Text and layout helpers of the GLSL program code: cutting one combined
// source into the blocks of its stages, recognising array uniforms by name,
// the per-program cache of last uniform values, and ASCII upper-casing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The concatenated bodies of every "#ifdef <define>" block of `source` (each
// up to its matching "#endif", nested "#if" lines counted). `outRest`, when
// given, receives the source without those blocks.
std::string ExtractDefineBlocks(const std::string& define, const std::string& source, std::string* outRest);

// True for a name of at least 4 characters ending in "[0]", or an array size
// above 1; `outEndsWithIndex` receives the first test alone.
bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool* outEndsWithIndex);

// A copy with a-z upper-cased; every other byte unchanged.
std::string ToUpperASCII(const std::string& text);

// The shape of one uniform in cache order (plain uniforms first, then the
// members of each constant buffer).
struct UniformCacheShape
{
    int rows = 1;
    int columns = 1;
    int arraySize = 0;
};

// Offsets in 32-bit words, one per uniform, and the words themselves. The
// words start as a quiet NaN so the first value set always differs.
struct UniformCacheGLES
{
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> words;
};

enum : uint32_t
{
    kUniformCacheUnset = 0x7FC00000u,
};

void BuildUniformCacheLayout(UniformCacheGLES& cache, const UniformCacheShape* shapes, size_t count);
