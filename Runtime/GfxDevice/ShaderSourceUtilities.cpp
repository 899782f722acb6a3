/*
 * Works on shader text by plain substring search, without a preprocessor, and lays out the cache
 * of uniform values. ExtractDefineBlocks moves a cursor through the source and relies on
 * FindMatchingEndif to step over nested conditionals; the other helpers are independent of it.
 */
#include "Runtime/GfxDevice/ShaderSourceUtilities.h"

#include <algorithm>
#include <cstring>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The position of the "#endif" closing the block whose body starts at
// `from`, or npos.
size_t FindMatchingEndif(const std::string& source, size_t from)
{
    // The block's own opening line is already counted, so one nested "#if" takes the depth 1, 2,
    // 1, 0.
    int depth = 1;
    size_t position = from;
    for (;;)
    {
        const size_t endif = source.find("#endif", position);
        if (endif == std::string::npos)
            return std::string::npos;
        const size_t nestedIf = source.find("#if", position);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            // Stepping past "#if" also covers "#ifdef" and "#ifndef", which begin with the same
            // three characters.
            position = nestedIf + 3;
            continue;
        }
        if (--depth == 0)
            return endif;
        position = endif + 6;
    }
}
} // namespace

std::string ExtractDefineBlocks(const std::string& define, const std::string& source, std::string* outRest)
{
    const std::string pattern = "#ifdef " + define;
    std::string result;
    if (outRest != nullptr)
        outRest->clear();
    size_t search = 0;
    size_t restFrom = 0;
    bool found = false;
    for (;;)
    {
        const size_t open = source.find(pattern, search);
        if (open == std::string::npos)
            break;
        const size_t bodyStart = open + pattern.size();
        // A blank must follow the name, so asking for "VERTEX" does not match "#ifdef VERTEX2".
        if (bodyStart >= source.size() || !IsBlank(source[bodyStart]))
        {
            search = bodyStart;
            continue;
        }
        const size_t endif = FindMatchingEndif(source, bodyStart);
        // An unclosed block ends the scan; its text goes to the rest, not to the result.
        if (endif == std::string::npos)
            break;
        result.append(source, bodyStart, endif - bodyStart);
        if (outRest != nullptr)
            outRest->append(source, restFrom, open - restFrom);
        // The line break after "#endif" goes with the block; anything else
        // after it (another directive on the same line) stays in the rest.
        restFrom = endif + 6;
        if (restFrom < source.size() && source[restFrom] == '\n')
            ++restFrom;
        search = restFrom;
        found = true;
    }
    if (outRest != nullptr)
    {
        if (!found)
            *outRest = source;
        else
            outRest->append(source, restFrom, std::string::npos);
    }
    return result;
}

bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool* outEndsWithIndex)
{
    // A bare "[0]" has length 3 and fails: at least one character of name must precede the index.
    const bool endsWithIndex = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (outEndsWithIndex != nullptr)
        *outEndsWithIndex = endsWithIndex;
    return endsWithIndex || arraySize > 1;
}

std::string ToUpperASCII(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

void BuildUniformCacheLayout(UniformCacheGLES& cache, const UniformCacheShape* shapes, size_t count)
{
    cache.offsets.resize(count);
    uint32_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        cache.offsets[i] = total;
        const UniformCacheShape& s = shapes[i];
        // Array size 0 counts as one element: a plain 4x4 matrix takes 16 words, an array of three
        // takes 48. A negative row or column count takes none.
        total += uint32_t(std::max(0, s.rows) * std::max(0, s.columns) * std::max(1, s.arraySize));
    }
    cache.words.assign(total, kUniformCacheUnset);
}
