#pragma once

// BlobWriter: lays structures out one after another in one byte array and
// stores every pointer as an offset from the pointer's own position, so the
// block can be copied or loaded anywhere and used in place. Pointed-to
// structures are appended at the end, aligned; identical pointed-to data can
// be folded into one copy (ReduceCopy).
//
// Writing a pointer field: WritePointer, then the caller writes the target
// structure, which opens its own block (BeginStructure sees the mark that
// WritePointer left) and pops it when done.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Memory/DynamicArray.h"

enum BlobWriterFlags : uint32_t
{
    kBlobSwapEndianess = 0x200, // the block is for the other byte order
};

enum : int32_t
{
    kBlobTargetRunningPlayer = -2,
};

// Where a pointer was written; all three 0xfffff for a null pointer.
struct BlobPointerRecord
{
    uint64_t slot;
    uint64_t target;
    uint64_t outputLength; // before the target was appended
};

class BlobWriter
{
public:
    static const uint64_t kNullRecord = 0xfffff;

    // The writer appends to output but does not own it.
    BlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform);

    void PushBlock(size_t size, const void* source, size_t alignment);
    void PopBlock();
    // Opens a block for a pointer's target (or the root): true when it did,
    // and the caller pops it after writing the structure.
    bool BeginStructure(size_t size, const void* source, size_t alignment);

    // Rounds the innermost block's offset so that start + offset is a
    // multiple of alignment.
    void AlignOffset(size_t alignment);
    template <class T>
    void WriteScalar(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "scalars only");
        WriteBytes(&value, sizeof(T), sizeof(T) < 8 ? sizeof(T) : 8);
    }
    void WritePointer(bool isNotNull, BlobPointerRecord* record, size_t alignment);
    void WriteOffsetValue(uint64_t position, int64_t value);
    void ReduceCopy(const BlobPointerRecord& record, size_t alignment);

    void SetReduceCopy(bool reduce) { m_ReduceCopy = reduce; }
    bool GetReduceCopy() const { return m_ReduceCopy; }
    bool HasWideOffsets() const { return m_WideOffsets; }
    bool IsSwapped() const { return m_Swap; }
    bool OpenBlockForNext() const { return m_OpenBlockForNext; }
    size_t GetPointerSize() const { return m_WideOffsets ? 8 : 4; }
    size_t GetBlockDepth() const { return m_Blocks.size(); }
    uint64_t GetCurrentOffset() const;
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

private:
    struct BlobBlock
    {
        uint64_t start;
        uint64_t offset;
        const void* source;
        uint64_t size;
    };

    void WriteBytes(const void* value, size_t size, size_t alignment);
    void StoreAt(uint64_t position, const void* value, size_t size);
    void GrowOutput(size_t newSize, bool exact);

    dynamic_array<uint8_t>& m_Output;
    [[maybe_unused]] uint32_t m_Flags; // the writer's options; none changes its output yet
    int32_t m_TargetPlatform;
    bool m_OpenBlockForNext = true; // the root opens a block
    bool m_ReduceCopy = false;
    bool m_WideOffsets = false;
    bool m_Swap = false;
    dynamic_array<BlobBlock> m_Blocks;
};
