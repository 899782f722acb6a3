/*
 * Presents one shared block of memory as a file behind the file handler interface. The adapter
 * holds a reference on the data for its whole life, MakeEntry ties an entry to the adapter, and
 * Open gives that entry its own MemoryFile, which the other calls reach through entry.handle until
 * Close deletes it. Entries keep a plain pointer to the adapter, so it must outlive them.
 */
#include "Runtime/Archives/MemoryFileAdapter.h"

#include <cstring>

#include "Runtime/Files/MemoryFileSystem.h"

namespace
{
MemoryFile* File(FileEntry& entry)
{
    return static_cast<MemoryFile*>(entry.handle);
}
} // namespace

MemoryFileAdapter::MemoryFileAdapter(MemoryFileData* data, MemLabelIdentifier label)
    : m_Data(data), m_Label(label), m_LastOpened(nullptr)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

MemoryFileAdapter::~MemoryFileAdapter()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

void MemoryFileAdapter::MakeEntry(FileEntry& entry, const char* name)
{
    // Clear comes first, as it would otherwise undo the fields set below. strncpy writes no
    // terminator when the name fills the space, hence the explicit 0; longer names are cut.
    entry.Clear();
    std::strncpy(entry.path, name, kFileEntryPathSize - 1);
    entry.path[kFileEntryPathSize - 1] = 0;
    entry.adapter = this;
}

uint64_t MemoryFileAdapter::GetLastPosition() const
{
    // 0 when nothing has been opened yet or the file opened last is closed, even if an earlier one
    // is still open.
    return m_LastOpened != nullptr ? m_LastOpened->Position() : 0;
}

bool MemoryFileAdapter::Open(FileEntry& entry, uint32_t mode, uint32_t)
{
    if (m_Data == nullptr)
    {
        entry.error = kFileErrorNotFound;
        return false;
    }
    MemoryFile* file = NewWithLabel<MemoryFile>(m_Label, m_Data, mode == kFileOpenRead ? 0u : 2u);
    entry.handle = file;
    entry.error = 0;
    m_LastOpened = file;
    return true;
}

bool MemoryFileAdapter::ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer,
                               uint64_t* bytesRead)
{
    return File(entry) != nullptr && File(entry)->ReadAt(position, length, buffer, bytesRead);
}
const void* MemoryFileAdapter::BytesInPlace(FileEntry& entry, uint64_t position, uint64_t length)
{
    return File(entry) != nullptr ? File(entry)->BytesInPlace(position, length) : nullptr;
}
bool MemoryFileAdapter::Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return File(entry) != nullptr && File(entry)->Read(length, buffer, bytesRead);
}
bool MemoryFileAdapter::WriteAt(FileEntry& entry, uint64_t position, uint64_t length, const void* data,
                                uint64_t* bytesWritten)
{
    return File(entry) != nullptr && File(entry)->WriteAt(position, length, data, bytesWritten);
}
bool MemoryFileAdapter::Write(FileEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    return File(entry) != nullptr && File(entry)->Write(length, data, bytesWritten);
}
bool MemoryFileAdapter::Close(FileEntry& entry)
{
    MemoryFile* file = File(entry);
    // Dropped before the delete so that GetLastPosition cannot follow a dead pointer. Closing an
    // entry that is not open is harmless and also answers true.
    if (file == m_LastOpened)
        m_LastOpened = nullptr;
    if (file != nullptr)
        DeleteObjectWithLabel(file, m_Label);
    entry.handle = nullptr;
    entry.error = 0;
    return true;
}
bool MemoryFileAdapter::Seek(FileEntry& entry, uint64_t offset, uint32_t origin)
{
    return File(entry) != nullptr && File(entry)->Seek(offset, origin);
}
uint64_t MemoryFileAdapter::Position(FileEntry& entry)
{
    return File(entry) != nullptr ? File(entry)->Position() : 0;
}
bool MemoryFileAdapter::SetLength(FileEntry& entry, uint64_t length)
{
    return File(entry) != nullptr && File(entry)->SetLength(length);
}
uint64_t MemoryFileAdapter::Size(FileEntry& entry)
{
    // An open entry asks its file; one that is not open still reports the size of the shared data,
    // so the size can be had without opening.
    if (File(entry) != nullptr)
        return File(entry)->Size();
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}
