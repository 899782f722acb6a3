/*
 * Implements the block codecs on top of the lz4 and liblzma libraries. The factories at the end
 * map a numeric type to a stateless codec object: LZ4 works both ways but on whole blocks only,
 * LZMA only decompresses, whole or streamed. Both LZMA paths go through InitLzmaDecoder, which
 * turns the 5 property bytes at the front of the data into a raw decoder. A streamed decode calls
 * CreateStreamState, then DecompressStream repeatedly, then DestroyStreamState; everything that
 * changes between steps lives in that state.
 */
#include "Runtime/Archives/Compression.h"

#include <algorithm>
#include <cstring>
#include <lz4.h>
#include <lzma.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

ICompressor::~ICompressor() = default;
IDecompressor::~IDecompressor() = default;

// The lz4 functions take int sizes. Checking against this limit first keeps the casts below from
// wrapping to negative values.
static const size_t kLz4Limit = 0x7ffffffe;

namespace
{
class Lz4Compressor : public ICompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    size_t GetCompressBound(size_t sourceSize) const override
    {
        // 0 means the input is too large for one LZ4 block. Otherwise this is the worst case for
        // incompressible data: 65536 bytes need 65536 + 65536 / 255 + 16 = 65809.
        if (sourceSize > size_t(LZ4_MAX_INPUT_SIZE))
            return 0;
        return size_t(LZ4_compressBound(int(sourceSize)));
    }
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                  int) const override
    {
        if (sourceSize > kLz4Limit || *destinationSize > kLz4Limit)
            return false;
        // lz4 returns 0 when the result does not fit the destination, so a too small capacity is
        // an ordinary false with a size of 0.
        int n = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                     int(sourceSize), int(*destinationSize));
        *destinationSize = size_t(std::max(n, 0));
        return n > 0;
    }
    bool CreateStreamState(void**, int) const override { return false; }
    void DestroyStreamState(void*) const override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};

class Lz4Decompressor : public IDecompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) const override
    {
        if (*sourceSize > kLz4Limit || *destinationSize > kLz4Limit)
            return false;
        // A negative result means malformed input or a destination that is too small, and is
        // reported as size 0. sourceSize stays as passed, because the whole input must be exactly
        // one block.
        int n = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                    int(*sourceSize), int(*destinationSize));
        *destinationSize = size_t(std::max(n, 0));
        return n > 0;
    }
    bool CreateStreamState(void**, uint64_t) const override { return false; }
    void DestroyStreamState(void*) const override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};

// LZMA blocks: 5 property bytes (lc/lp/pb, then the dictionary size little-
// endian) followed by the raw stream; no size field, end mark optional.
// Decoded with liblzma's raw LZMA1 decoder, whose buffers come from label
// File with 16-byte alignment.
void* LzmaAlloc(void*, size_t count, size_t size)
{
    return AllocateAligned(count * size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
void LzmaFree(void*, void* ptr)
{
    FreeWithLabel(ptr, kMemFile);
}
const lzma_allocator kLzmaAllocator = {LzmaAlloc, LzmaFree, nullptr};

// The history a stream can use is never larger than what it produces, so
// the dictionary is bounded by the output size; a stream's dictionary is
// also bounded by the largest the standard encoder presets use (64 MiB), so
// untrusted property bytes and sizes cannot make the decoder reserve
// gigabytes for a window read in 64 KiB steps.
const uint32_t kLzmaMaxStreamDictionary = 64u << 20;

bool InitLzmaDecoder(lzma_stream& strm, const uint8_t* props, uint64_t outputSizeHint)
{
    lzma_options_lzma options;
    std::memset(&options, 0, sizeof(options));
    // The byte packs (pb * 5 + lp) * 9 + lc, so valid values end at 224. For example 93 gives pb =
    // 93 / 45 = 2, lp = 3 / 9 = 0 and lc = 93 % 9 = 3.
    uint8_t lclppb = props[0];
    if (lclppb >= 9 * 5 * 5)
        return false;
    options.pb = lclppb / 45;
    options.lp = (lclppb % 45) / 9;
    options.lc = lclppb % 9;
    // liblzma refuses lc + lp > 4 that the format otherwise allows.
    if (options.lc + options.lp > LZMA_LCLP_MAX)
        return false;
    uint32_t dict = uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 | uint32_t(props[4]) << 24;
    uint64_t cap = outputSizeHint;
    // A declared 8 MiB dictionary with a 128 KiB output shrinks to 128 KiB, which still reaches
    // back to the first byte produced. The lower bound is liblzma's minimum of 4 KiB, so a hint of
    // 0 yields just that; streams therefore replace an unknown hint before they get here.
    dict = uint32_t(std::min<uint64_t>(dict, std::max<uint64_t>(cap, LZMA_DICT_SIZE_MIN)));
    options.dict_size = std::max<uint32_t>(dict, LZMA_DICT_SIZE_MIN);
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = &options;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    // The allocator has to be set after this assignment, which resets every field of the stream,
    // and before the decoder is created, which already allocates through it.
    strm = LZMA_STREAM_INIT;
    strm.allocator = &kLzmaAllocator;
    return lzma_raw_decoder(&strm, filters) == LZMA_OK;
}

struct LzmaStreamState
{
    lzma_stream strm;
    bool initialised;
    bool ended;
    uint64_t outputSizeHint;
};

class LzmaDecompressor : public IDecompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLzma; }

    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) const override
    {
        if (*sourceSize < 5)
            return false;
        const uint8_t* src = static_cast<const uint8_t*>(source);
        lzma_stream strm;
        if (!InitLzmaDecoder(strm, src, *destinationSize))
            return false;
        strm.next_in = src + 5;
        strm.avail_in = *sourceSize - 5;
        strm.next_out = static_cast<uint8_t*>(destination);
        strm.avail_out = *destinationSize;
        bool ok = true;
        // Finish-any: stop once the output is full; input left over is fine.
        while (strm.avail_out > 0)
        {
            // A call that moves neither input nor output would repeat forever, so no progress
            // counts as failure. An end mark before the output is full is a success with a smaller
            // destinationSize. On failure both sizes keep their values from entry.
            size_t before = strm.avail_in + strm.avail_out;
            lzma_ret r = lzma_code(&strm, LZMA_RUN);
            if (r == LZMA_STREAM_END)
                break;
            if (r != LZMA_OK || strm.avail_in + strm.avail_out == before)
            {
                ok = false; // corrupt, or input ended before the output was full
                break;
            }
        }
        if (ok)
        {
            *sourceSize = size_t(strm.total_in) + 5;
            *destinationSize = size_t(strm.total_out);
        }
        lzma_end(&strm);
        return ok;
    }

    bool CreateStreamState(void** state, uint64_t outputSizeHint) const override
    {
        // *state must be null or a state made here earlier. Reuse frees the old decoder but keeps
        // the allocation. The new decoder is only built by the first DecompressStream, because the
        // property bytes arrive with the data; until then strm holds nothing valid and initialised
        // keeps lzma_end away from it.
        LzmaStreamState* s = static_cast<LzmaStreamState*>(*state);
        if (s == nullptr)
        {
            s = static_cast<LzmaStreamState*>(
                AllocateAligned(sizeof(LzmaStreamState), 16, kMemFile, kAllocateOptionNone, "", __LINE__));
            if (s == nullptr)
                return false;
        }
        else if (s->initialised)
            lzma_end(&s->strm);
        s->initialised = false;
        s->ended = false;
        // A hint of 100 MiB is cut to 64 MiB, a hint of 1 MiB stays, and an unknown size (0) takes
        // the full 64 MiB.
        s->outputSizeHint = outputSizeHint != 0 ? std::min<uint64_t>(outputSizeHint, kLzmaMaxStreamDictionary)
                                                : kLzmaMaxStreamDictionary;
        *state = s;
        return true;
    }

    void DestroyStreamState(void* state) const override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
            return;
        if (s->initialised)
            lzma_end(&s->strm);
        FreeWithLabel(s, kMemFile);
    }

    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool final) const override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
            return false;
        const uint8_t* src = static_cast<const uint8_t*>(source);
        size_t srcLen = *sourceSize;
        size_t consumed = 0;
        if (!s->initialised)
        {
            // The first piece must hold all 5 property bytes; a shorter one fails instead of being
            // kept for the next call.
            if (srcLen < 5 || !InitLzmaDecoder(s->strm, src, s->outputSizeHint))
                return false;
            s->initialised = true;
            consumed = 5;
        }
        // The buffers are set anew on each call, so they need not outlive it: the decoder keeps
        // its history in its own dictionary.
        s->strm.next_in = src + consumed;
        s->strm.avail_in = srcLen - consumed;
        s->strm.next_out = static_cast<uint8_t*>(destination);
        s->strm.avail_out = *destinationSize;
        // liblzma's totals run over the whole stream, so the sizes of this step are differences. A
        // first piece of 65536 bytes that is used up reports 5 + 65531.
        uint64_t inBefore = s->strm.total_in;
        uint64_t outBefore = s->strm.total_out;
        while (s->strm.avail_out > 0 && !s->ended)
        {
            size_t before = s->strm.avail_in + s->strm.avail_out;
            // Once LZMA_FINISH has been used, liblzma expects it again on every later call, with
            // exactly the input left over from the call before; anything else is an error.
            lzma_ret r = lzma_code(&s->strm, final ? LZMA_FINISH : LZMA_RUN);
            if (r == LZMA_STREAM_END)
            {
                s->ended = true;
                break;
            }
            // Not a failure: the call still answers true with the bytes moved so far, possibly
            // none. A caller that loops has to check the returned sizes for progress.
            if (r == LZMA_BUF_ERROR)
                break; // needs more input
            if (r != LZMA_OK)
                return false;
            if (s->strm.avail_in + s->strm.avail_out == before)
                break;
        }
        *sourceSize = consumed + size_t(s->strm.total_in - inBefore);
        *destinationSize = size_t(s->strm.total_out - outBefore);
        return true;
    }
};
} // namespace

ICompressor* CreateCompressor(uint32_t type, MemLabelIdentifier label)
{
    if (type == kCompressionNone)
        return nullptr;
    // Only LZ4 can be written. LZMA and LZ4HC, which CreateDecompressor accepts, end in the error
    // below.
    if (type == kCompressionLz4)
        return NewWithLabel<Lz4Compressor>(label);
    LogErrorF("Compressing this format (%d) is not supported on this platform.", int(type));
    return nullptr;
}

IDecompressor* CreateDecompressor(uint32_t type, MemLabelIdentifier label)
{
    switch (type)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLzma:
        return NewWithLabel<LzmaDecompressor>(label);
    case kCompressionLz4:
    case kCompressionLz4HC:
        return NewWithLabel<Lz4Decompressor>(label);
    default:
        LogErrorF("Decompressing this format (%d) is not supported on this platform.", int(type));
        return nullptr;
    }
}

void DeleteCodec(ICompressor* codec, MemLabelIdentifier label)
{
    DeleteObjectWithLabel(codec, label);
}

void DeleteCodec(IDecompressor* codec, MemLabelIdentifier label)
{
    DeleteObjectWithLabel(codec, label);
}
