#pragma once

// The Metal texture records of the process-wide texture-id table come from
// a pool of 4096-byte blocks of 255 records each; a block's last 16 bytes
// hold the next block, its first free record and its free count, and a free
// record's first byte holds the index of the next free one. Created by an
// engine initialisation callback (or on first use) and destroyed by its
// cleanup; the device's thread uses it.

#include <cstddef>
#include <cstdint>

struct TextureRecordMetal;

class TextureRecordPoolMetal
{
public:
    enum : uint32_t
    {
        kBlockBytes = 4096,
        kRecordsPerBlock = 255,
        kRecordBytes = 16,
    };
    TextureRecordPoolMetal() = default;
    // Destroys the records still in use and returns every block.
    ~TextureRecordPoolMetal();
    TextureRecordPoolMetal(const TextureRecordPoolMetal&) = delete;
    TextureRecordPoolMetal& operator=(const TextureRecordPoolMetal&) = delete;

    // A default-constructed record.
    TextureRecordMetal* Allocate();
    // Destroys the record and returns its slot; a pointer the pool never
    // handed out is refused (false).
    bool Free(TextureRecordMetal* record);

    size_t BlockCount() const;
    size_t LiveCount() const;

private:
    struct Block;
    Block* BlockOf(const void* record) const;
    Block* m_First = nullptr;
    Block* m_LastAllocated = nullptr;
    Block* m_LastFreed = nullptr;
};

// The process-wide pool (made on first use when no initialisation ran).
TextureRecordPoolMetal& GetTextureRecordPoolMetal();
void CreateTextureRecordPoolMetal();
void DestroyTextureRecordPoolMetal();
