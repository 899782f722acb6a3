#pragma once

// Serves one piece of in-memory file data through a FileEntry that no
// registry handler owns, so an archive reader can read a download while it
// arrives. The adapter must outlive every entry and accessor made from it.

#include <cstdint>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Memory/MemoryLabels.h"

class MemoryFile;
class MemoryFileData;

class MemoryFileAdapter : public FileAccessorHandler
{
public:
    // Takes a reference to the data. Files opened through it are allocated
    // under the label.
    MemoryFileAdapter(MemoryFileData* data, MemLabelIdentifier label);
    ~MemoryFileAdapter() override;

    // An entry named `name` (for messages) bound to this adapter.
    void MakeEntry(FileEntry& entry, const char* name);
    // Where the most recently opened file's last read or write ended.
    uint64_t GetLastPosition() const;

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

private:
    MemoryFileData* m_Data;
    MemLabelIdentifier m_Label;
    MemoryFile* m_LastOpened;
};
