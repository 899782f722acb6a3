#pragma once

// The RapidJSON document model both JSON transfers use, allocating through
// the memory manager under TempAlloc. Values live in a pool of chunks that
// the document frees at once: nothing is freed value by value, so neither
// freeing nor parsing recurses into deep input. Included only by the
// module's sources.

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "Runtime/Memory/MemoryManager.h"

#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 0
#endif
// RapidJSON 1.1's stack offsets its null pointer before the first growth
// (null + n, compared and never dereferenced); clang's sanitizer reports
// it on every parse, so its pointer-overflow check is off for the library.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

// The labelled base allocator (pool chunks, the parser's stack, the writer's buffer).
class JSONTempAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size)
    {
        return size != 0 ? ZZ_MALLOC(kMemTempAlloc, size) : nullptr;
    }
    void* Realloc(void* original, size_t /*originalSize*/, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(original);
            return nullptr;
        }
        if (original == nullptr)
            return Malloc(newSize);
        return ZZ_REALLOC(kMemTempAlloc, original, newSize);
    }
    static void Free(void* p)
    {
        if (p != nullptr)
            ZZ_FREE(kMemTempAlloc, p);
    }
};

typedef rapidjson::MemoryPoolAllocator<JSONTempAllocator> JSONPoolAllocator;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JSONPoolAllocator, JSONTempAllocator> JSONDocument;
typedef rapidjson::GenericValue<rapidjson::UTF8<>, JSONPoolAllocator> JSONValue;
typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JSONTempAllocator> JSONStringBuffer;

// Strict JSON plus NaN, Inf and Infinity; the iterative parser keeps the
// stack flat whatever the nesting. Not RapidJSON 1.1's full-precision mode:
// it reads a zero with a large exponent ("0e55") as a large number. The
// normal mode is within one unit in the last place of a double, which every
// float written reads back through exactly.
constexpr unsigned kJSONParseFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag;
// Pool chunk size: a small document fits one chunk.
constexpr size_t kJSONPoolChunkSize = 64 * 1024;

// A document with its own pool of kJSONPoolChunkSize chunks.
struct JSONDocumentHolder
{
    JSONPoolAllocator pool{kJSONPoolChunkSize};
    JSONDocument document{&pool};
};
