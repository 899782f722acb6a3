#pragma once

// Block codecs. ICompressor and IDecompressor are the one way the engine
// compresses and decompresses blocks; the factories create an implementation
// for a numeric type. Codec objects are stateless and may be shared between
// threads; a stream state belongs to one stream.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3, // decoded like kCompressionLz4
    kCompressionCount = 4,
};

class ICompressor
{
public:
    virtual ~ICompressor();
    virtual CompressionType GetCompressionType() const = 0;
    virtual size_t GetCompressBound(size_t sourceSize) const = 0;
    // destinationSize: capacity on entry, compressed size on return.
    virtual bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                          int option) const = 0;
    virtual bool CreateStreamState(void** state, int option) const = 0;
    virtual void DestroyStreamState(void* state) const = 0;
    virtual bool CompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                size_t* destinationSize, bool final) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor();
    virtual CompressionType GetCompressionType() const = 0;
    // destinationSize: capacity on entry, bytes produced on return;
    // sourceSize: bytes consumed where the codec reports them.
    virtual bool Decompress(const void* source, size_t* sourceSize, void* destination,
                            size_t* destinationSize) const = 0;
    // Creates a state, or resets an existing one for a new stream.
    // outputSizeHint (0 = unknown) bounds what the stream can produce, so a
    // decoder need not reserve more history than that.
    virtual bool CreateStreamState(void** state, uint64_t outputSizeHint = 0) const = 0;
    virtual void DestroyStreamState(void* state) const = 0;
    // One step; the sizes return the bytes consumed and produced. final: the
    // source holds the rest of the stream.
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize, bool final) const = 0;
};

// Null for type 0 (silently) and for types without an implementation (with
// the unsupported-format error). Free with DeleteCodec under the same label.
ICompressor* CreateCompressor(uint32_t type, MemLabelIdentifier label);
IDecompressor* CreateDecompressor(uint32_t type, MemLabelIdentifier label);
void DeleteCodec(ICompressor* codec, MemLabelIdentifier label);
void DeleteCodec(IDecompressor* codec, MemLabelIdentifier label);
