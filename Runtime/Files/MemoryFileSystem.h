#pragma once

// In-memory files: file data kept in one caller block, in growable blocks,
// or in a ring buffer that one side writes and another reads; MemoryFile,
// the IFile over any of them; and MemoryFileSystem, the "mem:/" handler.

#include <atomic>
#include <map>
#include <string>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"

// Reference-counted file data; created with one reference.
class MemoryFileData : public NonCopyable
{
public:
    explicit MemoryFileData(MemLabelIdentifier label) : m_Label(label), m_RefCount(1) {}
    virtual ~MemoryFileData();

    virtual uint64_t Read(uint64_t position, uint64_t size, void* buffer) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* data) = 0;
    virtual uint64_t GetSize() = 0;
    virtual bool SetSize(uint64_t size) = 0;
    // The bytes at position when all length of them lie in place in one
    // block that never moves; null otherwise.
    virtual const void* BytesInPlace(uint64_t, uint64_t) { return nullptr; }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    MemLabelIdentifier GetLabel() const { return m_Label; }

protected:
    MemLabelIdentifier m_Label;

private:
    std::atomic<int32_t> m_RefCount;
};

// The caller's bytes, used in place; never grows.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    SingleBlockMemoryFileData(MemLabelIdentifier label, void* bytes, uint64_t size);
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    uint64_t GetSize() override { return m_Size; }
    bool SetSize(uint64_t size) override;
    const void* BytesInPlace(uint64_t position, uint64_t length) override
    {
        if (position > m_Size || length > m_Size - position)
            return nullptr;
        return m_Bytes + position;
    }

private:
    uint8_t* m_Bytes;
    uint64_t m_Size;
};

// Growable data in blocks of a fixed size; writing past the end extends it.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelIdentifier label, uint32_t blockSize = 8192);
    ~MultiBlocksMemoryFileData() override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    uint64_t GetSize() override;
    bool SetSize(uint64_t size) override;

private:
    Mutex m_Mutex;
    dynamic_array<uint8_t*> m_Blocks;
    uint32_t m_BlockSize;
    uint64_t m_Size;
};

// Written at its end by one thread and read by another. Blocks of 32768
// bytes; at most the block limit (4) in use unless unlimited. Reads wait
// until the bytes asked for have arrived (or writing ended, or waiting is
// off); writes wait for a free block once the limit is reached.
class RingBufferMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint32_t kBlockSize = 32768;

    RingBufferMemoryFileData(MemLabelIdentifier label, bool unlimited = false);
    ~RingBufferMemoryFileData() override;

    // Read and Write ignore the position for writing: data goes at the end.
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    uint64_t GetSize() override;
    bool SetSize(uint64_t) override { return false; }

    uint64_t WriteAtEnd(uint64_t size, const void* data);
    void RaiseBlockLimit(uint32_t blocks);
    void SetUnlimited(bool unlimited);
    void SetWaiting(bool waiting);
    // Blocks wholly before the position become free for the writer.
    void ReleaseBefore(uint64_t position);
    void EndOfWriting();

private:
    struct State;
    State* m_State;
};

// An IFile over file data; mode 0 reads, 2 also writes (and appends).
class MemoryFile : public IFile
{
public:
    MemoryFile(MemoryFileData* data, uint32_t mode); // takes a reference
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t position, uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Seek(uint64_t offset, uint32_t origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    // The data's bytes in place (see MemoryFileData); moves the position past
    // them as a read does.
    const void* BytesInPlace(uint64_t position, uint64_t length);

private:
    MemoryFileData* m_Data;
    uint32_t m_Mode;
    uint64_t m_Position;
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* mountPoint);
    ~MemoryFileSystem() override;

    // Registers data under a path (takes a reference; replaces a file there).
    void AddFile(const char* path, MemoryFileData* data);
    // A file over the caller's bytes, used in place.
    void AddFileOverBytes(const char* path, void* bytes, uint64_t size, MemLabelIdentifier label = kMemFile);
    const std::string& GetMountPoint() const { return m_MountPoint; }

    bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t length, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, uint64_t offset, uint32_t origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;
    const void* BytesInPlace(FileEntry& entry, uint64_t position, uint64_t length) override;

    bool OwnsPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "Memory"; }
    bool IsDirectory(FileEntry& entry) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry&) override { return true; }
    bool Delete(FileEntry& entry, bool recursive) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t* reserved,
                   uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

private:
    bool HasFilesBelow(const std::string& folder);
    std::string m_MountPoint;
    Mutex m_Mutex;
    std::map<std::string, MemoryFileData*> m_Files;
};
