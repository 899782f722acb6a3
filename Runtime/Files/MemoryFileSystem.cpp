/*
 * Keeps files in memory and serves them through the handler interface. A sorted map from full path
 * to reference-counted data is the whole file system; folders exist only as prefixes of stored
 * paths. Open wraps the data in a MemoryFile, which adds a position and a mode and holds its own
 * reference, so a file deleted or replaced in the map stays usable where it is open. The data is
 * one fixed block, a growing list of blocks, or a ring buffer through which a writer feeds a
 * waiting reader. The map's lock is separate from those inside the data.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

// ---- file data ---------------------------------------------------------------

MemoryFileData::~MemoryFileData() = default;

// The thread that drops the last reference destroys the object; the acquire-release order lets it
// see what other threads wrote before. The label is copied out first because the member is gone
// after the destructor.
void MemoryFileData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        MemLabelIdentifier label = m_Label;
        this->~MemoryFileData();
        FreeWithLabel(this, label);
    }
}

// The bytes are used in place, not copied, so they must stay valid while the data is in use. Reads
// and writes take no lock.
SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelIdentifier label, void* bytes, uint64_t size)
    : MemoryFileData(label), m_Bytes(static_cast<uint8_t*>(bytes)), m_Size(size)
{
}

// The count is cut to what is left: 10 bytes at position 95 of 100 give 5. The first test also
// keeps m_Size - position from wrapping.
uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    if (position >= m_Size)
        return 0;
    uint64_t n = std::min(size, m_Size - position);
    if (n != 0)
        std::memcpy(buffer, m_Bytes + position, size_t(n));
    return n;
}

// The block cannot grow. Bytes that do not fit are left out, and MemoryFile::WriteAt turns the
// short count into false.
uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    if (position >= m_Size)
        return 0;
    uint64_t n = std::min(size, m_Size - position);
    if (n != 0)
        std::memcpy(m_Bytes + position, data, size_t(n));
    return n;
}

// Can only shrink. The former extent is not kept, so a later call cannot raise the size again.
bool SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    if (size > m_Size)
        return false;
    m_Size = size;
    return true;
}

// The block size is a divisor in the offset arithmetic below, so 0 is replaced by 8192.
MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelIdentifier label, uint32_t blockSize)
    : MemoryFileData(label), m_Blocks(label), m_BlockSize(blockSize == 0 ? 8192 : blockSize), m_Size(0)
{
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* b : m_Blocks)
        FreeWithLabel(b, m_Label);
}

// Every position below m_Size has a block behind it, which Write and SetSize ensure, so the index
// needs no check. With 8192-byte blocks, 100 bytes at position 8150 take 42 from block 0 and 58
// from block 1.
uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    uint64_t n = std::min(size, m_Size - position);
    uint64_t done = 0;
    while (done < n)
    {
        uint64_t p = position + done;
        uint64_t inBlock = p % m_BlockSize;
        uint64_t chunk = std::min<uint64_t>(n - done, m_BlockSize - inBlock);
        std::memcpy(static_cast<uint8_t*>(buffer) + done, m_Blocks[size_t(p / m_BlockSize)] + inBlock, size_t(chunk));
        done += chunk;
    }
    return n;
}

// All or nothing: the blocks are allocated before the first byte is copied, so running out of
// memory answers 0 with size and content unchanged. Blocks already added stay for later use.
uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t end = position + size;
    // True only when position + size wrapped around 64 bits.
    if (end < position)
        return 0;
    // Rounds up: an end of 8192 needs one block of 8192 bytes, 8193 needs two.
    size_t needed = size_t((end + m_BlockSize - 1) / m_BlockSize);
    while (m_Blocks.size() < needed)
    {
        uint8_t* block = static_cast<uint8_t*>(
            AllocateAligned(m_BlockSize, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (block == nullptr)
            return 0;
        // A write may begin past the old end, and the gap between must read as zeros.
        std::memset(block, 0, m_BlockSize);
        m_Blocks.push_back(block);
    }
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t p = position + done;
        uint64_t inBlock = p % m_BlockSize;
        uint64_t chunk = std::min<uint64_t>(size - done, m_BlockSize - inBlock);
        std::memcpy(m_Blocks[size_t(p / m_BlockSize)] + inBlock, static_cast<const uint8_t*>(data) + done,
                    size_t(chunk));
        done += chunk;
    }
    // A write inside the file must not shorten it.
    m_Size = std::max(m_Size, end);
    return size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

// The size changes only after the blocks are there, so a growth that runs out of memory keeps the
// old size.
bool MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > m_Size)
    {
        // Grow with zeros.
        size_t needed = size_t((size + m_BlockSize - 1) / m_BlockSize);
        while (m_Blocks.size() < needed)
        {
            uint8_t* block = static_cast<uint8_t*>(
                AllocateAligned(m_BlockSize, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
            if (block == nullptr)
                return false;
            std::memset(block, 0, m_BlockSize);
            m_Blocks.push_back(block);
        }
    }
    else
    {
        // Bytes past the new end read as zeros when the file grows again.
        for (uint64_t p = size; p < m_Size && p % m_BlockSize != 0; ++p)
            m_Blocks[size_t(p / m_BlockSize)][p % m_BlockSize] = 0;
        // Rounds up like Write, so a size of 0 keeps no block. The zeroing above can stop at a
        // block edge because the blocks after it are freed here.
        size_t keep = size_t((size + m_BlockSize - 1) / m_BlockSize);
        while (m_Blocks.size() > keep)
        {
            FreeWithLabel(m_Blocks.back(), m_Label);
            m_Blocks.pop_back();
        }
    }
    m_Size = size;
    return true;
}

// ---- ring buffer -------------------------------------------------------------

struct RingBufferMemoryFileData::State
{
    // Guards the fields below and is given up while a thread waits on either condition.
    std::mutex mutex;
    // Wakes readers when bytes were added, writing ended or waiting was turned off.
    std::condition_variable dataArrived;
    // Wakes writers held at the block limit, which then test it again.
    std::condition_variable blockFreed;
    std::deque<uint8_t*> blocks; // block i starts at start + i * kBlockSize
    // Released blocks, kept for the writer to reuse; those left over are freed in the destructor.
    dynamic_array<uint8_t*> spare;
    // File position of the first byte still held; it moves up by whole blocks.
    uint64_t start = 0;
    // File position just past the last byte written.
    uint64_t end = 0;
    // Applies to the blocks in use; spare ones are not counted.
    uint32_t blockLimit = 4;
    bool unlimited = false;
    // While off, no call sleeps: readers get what is there and writers store what fits.
    bool waiting = true;
    bool ended = false;
};

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelIdentifier label, bool unlimited)
    : MemoryFileData(label), m_State(NewWithLabel<State>(label))
{
    m_State->unlimited = unlimited;
    m_State->spare.set_memory_label(label);
}

// A block is in exactly one of the two lists, so both have to be freed.
RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    for (uint8_t* b : m_State->blocks)
        FreeWithLabel(b, m_Label);
    for (uint8_t* b : m_State->spare)
        FreeWithLabel(b, m_Label);
    DeleteObjectWithLabel(m_State, m_Label);
}

// The position is ignored, as a ring buffer takes bytes only at its end.
uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* data)
{
    return WriteAtEnd(size, data);
}

// Copies in pieces and may sleep in the middle, at the block limit, until another thread calls
// ReleaseBefore or lifts the limit. The count falls short when waiting is off and the limit is
// reached, or when memory runs out.
uint64_t RingBufferMemoryFileData::WriteAtEnd(uint64_t size, const void* data)
{
    State& s = *m_State;
    std::unique_lock<std::mutex> lock(s.mutex);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t inBlock = (s.end - s.start) % kBlockSize;
        // A block is due when those held are full to the last byte. At the start there are none
        // and both sides are 0, which asks for the first one.
        bool needBlock = inBlock == 0 && s.end - s.start == uint64_t(s.blocks.size()) * kBlockSize;
        if (needBlock)
        {
            // Tested again after each wake-up, which may come without room for a block. inBlock
            // stays right meanwhile because start moves by whole blocks.
            while (s.waiting && !s.unlimited && s.blocks.size() >= s.blockLimit)
                s.blockFreed.wait(lock);
            if (!s.unlimited && s.blocks.size() >= s.blockLimit)
                break; // waiting is off: take what fits
            uint8_t* block = nullptr;
            if (!s.spare.empty())
            {
                block = s.spare.back();
                s.spare.pop_back();
            }
            else
                block = static_cast<uint8_t*>(
                    AllocateAligned(kBlockSize, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
            if (block == nullptr)
                break;
            s.blocks.push_back(block);
        }
        uint64_t chunk = std::min<uint64_t>(size - done, kBlockSize - inBlock);
        std::memcpy(s.blocks.back() + inBlock, static_cast<const uint8_t*>(data) + done, size_t(chunk));
        done += chunk;
        s.end += chunk;
        // Each piece is announced at once, so a reader can be served before a long write is
        // finished.
        s.dataArrived.notify_all();
    }
    return done;
}

// Waits until the whole range is written, writing has ended or waiting is off, then answers what
// is there. Reading frees nothing; without ReleaseBefore a writer at its limit sleeps on.
uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    State& s = *m_State;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (s.waiting && !s.ended && s.end < position + size)
        s.dataArrived.wait(lock);
    // Bytes before start have been released and cannot be read again.
    if (position < s.start || position >= s.end)
        return 0;
    uint64_t n = std::min(size, s.end - position);
    uint64_t done = 0;
    while (done < n)
    {
        uint64_t rel = position + done - s.start;
        uint64_t inBlock = rel % kBlockSize;
        uint64_t chunk = std::min<uint64_t>(n - done, kBlockSize - inBlock);
        std::memcpy(static_cast<uint8_t*>(buffer) + done, s.blocks[size_t(rel / kBlockSize)] + inBlock, size_t(chunk));
        done += chunk;
    }
    return n;
}

// Counts everything written so far, released bytes included.
uint64_t RingBufferMemoryFileData::GetSize()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->end;
}

// A reader that wants more than the limit can hold would wait for a writer that is itself waiting;
// a higher limit lets the writer go on. The limit is never lowered.
void RingBufferMemoryFileData::RaiseBlockLimit(uint32_t blocks)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->blockLimit = std::max(m_State->blockLimit, blocks);
    m_State->blockFreed.notify_all();
}

// Putting the limit back frees nothing: blocks above it stay until they are released.
void RingBufferMemoryFileData::SetUnlimited(bool unlimited)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->unlimited = unlimited;
    m_State->blockFreed.notify_all();
}

// Only turning it off needs a wake-up, so that sleepers see the change and return with short
// counts.
void RingBufferMemoryFileData::SetWaiting(bool waiting)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->waiting = waiting;
    if (!waiting)
    {
        m_State->dataArrived.notify_all();
        m_State->blockFreed.notify_all();
    }
}

// Gives up the blocks that lie wholly before the position. With four blocks from start 0 and a
// position two and a half blocks in, two go and start becomes 2 * kBlockSize.
void RingBufferMemoryFileData::ReleaseBefore(uint64_t position)
{
    State& s = *m_State;
    std::lock_guard<std::mutex> lock(s.mutex);
    // The block being written stays even when wholly read.
    while (s.blocks.size() > 1 && s.start + kBlockSize <= position)
    {
        s.spare.push_back(s.blocks.front());
        s.blocks.pop_front();
        s.start += kBlockSize;
    }
    s.blockFreed.notify_all();
}

// Lets a reader that waits for more than will come return with the rest.
void RingBufferMemoryFileData::EndOfWriting()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->ended = true;
    m_State->dataArrived.notify_all();
}

// ---- MemoryFile ----------------------------------------------------------------

MemoryFile::MemoryFile(MemoryFileData* data, uint32_t mode) : m_Data(data), m_Mode(mode), m_Position(0)
{
    // The file's own reference, apart from the caller's, keeps the data alive after its path
    // leaves the map.
    if (m_Data != nullptr)
        m_Data->AddRef();
}

MemoryFile::~MemoryFile()
{
    Close();
}

// Clearing the pointer lets the destructor call Close again without a second Release.
bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

// True even when few or no bytes were there; *bytesRead tells. The position moves too, so a
// following Read carries on after these bytes.
bool MemoryFile::ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    if (m_Data == nullptr)
        return false;
    uint64_t n = m_Data->Read(position, length, buffer);
    m_Position = position + n;
    if (bytesRead)
        *bytesRead = n;
    return true;
}

// Answers a pointer in place of a copy, and it carries no reference of its own. On null the
// position stays, so a ReadAt can follow.
const void* MemoryFile::BytesInPlace(uint64_t position, uint64_t length)
{
    if (m_Data == nullptr)
        return nullptr;
    const void* bytes = m_Data->BytesInPlace(position, length);
    if (bytes != nullptr)
        m_Position = position + length;
    return bytes;
}

bool MemoryFile::Read(uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, length, buffer, bytesRead);
}

// False when not everything fitted, yet the bytes that did are stored and the position has moved
// past them.
bool MemoryFile::WriteAt(uint64_t position, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    uint64_t n = m_Data->Write(position, length, data);
    m_Position = position + n;
    if (bytesWritten)
        *bytesWritten = n;
    return n == length;
}

bool MemoryFile::Write(uint64_t length, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, length, data, bytesWritten);
}

// The offset is read as signed: uint64_t(-10) from the end of a 100-byte file goes to 90. A target
// before the start is refused and the position kept; one past the end is allowed.
bool MemoryFile::Seek(uint64_t offset, uint32_t origin)
{
    if (m_Data == nullptr)
        return false;
    int64_t base = origin == kFileSeekCurrent ? int64_t(m_Position)
                   : origin == kFileSeekEnd   ? int64_t(m_Data->GetSize())
                                              : 0;
    int64_t target = base + int64_t(offset);
    if (target < 0)
        return false;
    m_Position = uint64_t(target);
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    return m_Data != nullptr && m_Mode != kFileOpenRead && m_Data->SetSize(length);
}

uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

// ---- MemoryFileSystem -------------------------------------------------------------

MemoryFileSystem::MemoryFileSystem(const char* mountPoint) : m_MountPoint(mountPoint) {}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& f : m_Files)
        f.second->Release();
}

// The map takes its own reference and the caller keeps its own. AddRef comes before the old data's
// Release, so adding the same data again at its path does not destroy it.
void MemoryFileSystem::AddFile(const char* path, MemoryFileData* data)
{
    data->AddRef();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileData*& slot = m_Files[path];
    if (slot != nullptr)
        slot->Release();
    slot = data;
}

// New data starts with one reference; AddFile adds the map's, and the Release here gives back the
// first, leaving the map as owner.
void MemoryFileSystem::AddFileOverBytes(const char* path, void* bytes, uint64_t size, MemLabelIdentifier label)
{
    MemoryFileData* data = NewWithLabel<SingleBlockMemoryFileData>(label, label, bytes, size);
    AddFile(path, data);
    data->Release();
}

// Null while the entry is not open, which the forwarding calls below answer with false, 0 or null.
static MemoryFile* File(FileEntry& entry)
{
    return static_cast<MemoryFile*>(entry.handle);
}

// Write mode puts fresh, empty data in the map even when the path exists, and files already open
// keep the old content. The other modes use what is there; if nothing is, reading fails and the
// rest create it. The entry must not be open already, as its handle is overwritten.
bool MemoryFileSystem::Open(FileEntry& entry, uint32_t mode, uint32_t)
{
    BindEntry(entry);
    entry.handle = nullptr;
    MemoryFileData* data = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        auto it = m_Files.find(entry.path);
        if (it != m_Files.end() && mode != kFileOpenWrite)
            data = it->second;
        else if (mode == kFileOpenRead)
        {
            entry.error = kFileErrorNotFound;
            return false;
        }
        else
        {
            // The first reference goes to the map, so no AddRef is needed for the slot.
            data = NewWithLabel<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u);
            MemoryFileData*& slot = m_Files[entry.path];
            if (slot != nullptr)
                slot->Release();
            slot = data;
        }
        // Without this reference another thread could delete the path after the unlock and free
        // the data before MemoryFile takes its own.
        data->AddRef(); // kept while the file is built
    }
    // The modes fold into two, since MemoryFile compares its mode only with kFileOpenRead.
    MemoryFile* file = NewWithLabel<MemoryFile>(kMemFile, data, mode == kFileOpenRead ? 0u : 2u);
    data->Release();
    if (mode == kFileOpenAppend)
        file->Seek(0, kFileSeekEnd);
    entry.handle = file;
    entry.error = 0;
    return true;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return File(entry) != nullptr && File(entry)->ReadAt(position, length, buffer, bytesRead);
}
const void* MemoryFileSystem::BytesInPlace(FileEntry& entry, uint64_t position, uint64_t length)
{
    return File(entry) != nullptr ? File(entry)->BytesInPlace(position, length) : nullptr;
}
bool MemoryFileSystem::Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return File(entry) != nullptr && File(entry)->Read(length, buffer, bytesRead);
}
bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t length, const void* data,
                               uint64_t* bytesWritten)
{
    return File(entry) != nullptr && File(entry)->WriteAt(position, length, data, bytesWritten);
}
bool MemoryFileSystem::Write(FileEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    return File(entry) != nullptr && File(entry)->Write(length, data, bytesWritten);
}
bool MemoryFileSystem::Close(FileEntry& entry)
{
    // Drops the file's reference; the data lives on while the map or another open file holds it.
    DeleteObjectWithLabel(File(entry), kMemFile);
    entry.handle = nullptr;
    entry.error = 0;
    return true;
}
bool MemoryFileSystem::Seek(FileEntry& entry, uint64_t offset, uint32_t origin)
{
    return File(entry) != nullptr && File(entry)->Seek(offset, origin);
}
uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    return File(entry) != nullptr ? File(entry)->Position() : 0;
}
bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t length)
{
    return File(entry) != nullptr && File(entry)->SetLength(length);
}
// An entry that is not open is looked up by its path, and a missing file answers 0.
uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    if (File(entry) != nullptr)
        return File(entry)->Size();
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Files.find(entry.path);
    return it != m_Files.end() ? it->second->GetSize() : 0;
}

// Looser than IsAbsolutePath: the mount point may stand anywhere in the path, not just at the
// front.
bool MemoryFileSystem::OwnsPath(const char* path)
{
    return path != nullptr && std::strstr(path, m_MountPoint.c_str()) != nullptr;
}
bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
}
// No separator is put between mount point and path, and the path must not be null.
std::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    return m_MountPoint + path;
}
void MemoryFileSystem::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.adapter = this;
}

// The map is sorted, so the first key not less than "folder/" tells whether anything lies below.
// The slash keeps "/m/ab" from counting as below "/m/a". The caller must hold m_Mutex.
bool MemoryFileSystem::HasFilesBelow(const std::string& folder)
{
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    auto it = m_Files.lower_bound(prefix);
    return it != m_Files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

// A path stored as a file is no folder, even with others below it. A folder vanishes with the last
// file in it.
bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Files.count(entry.path) == 0 && HasFilesBelow(entry.path);
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Files.count(entry.path) != 0 || HasFilesBelow(entry.path);
}

// An existing file at the path is replaced by an empty one.
bool MemoryFileSystem::CreateFile(FileEntry& entry)
{
    MemoryFileData* data = NewWithLabel<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u);
    AddFile(entry.path, data);
    data->Release();
    return true;
}

// A file at the exact path goes first and alone. A folder needs recursive; without it the answer
// is not found.
bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Files.find(entry.path);
    if (it != m_Files.end())
    {
        it->second->Release();
        m_Files.erase(it);
        return true;
    }
    if (!recursive || !HasFilesBelow(entry.path))
    {
        entry.error = kFileErrorNotFound;
        return false;
    }
    std::string prefix = std::string(entry.path) + (entry.path[0] && entry.path[std::strlen(entry.path) - 1] == '/' ? "" : "/");
    // Keys with the same prefix form one unbroken run in the sorted map, so the loop ends at the
    // first key without it.
    for (it = m_Files.lower_bound(prefix); it != m_Files.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    {
        it->second->Release();
        it = m_Files.erase(it);
    }
    return true;
}

// Moves single files; a folder is not a key and answers not found. The map's reference passes from
// one slot to the other, so the count stays the same.
bool MemoryFileSystem::Move(FileEntry& from, FileEntry& to)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Files.find(from.path);
    if (it == m_Files.end())
    {
        from.error = kFileErrorNotFound;
        return false;
    }
    MemoryFileData* data = it->second;
    // Erased before the target is looked up, so moving a file onto its own path finds an empty
    // slot and keeps the data.
    m_Files.erase(it);
    MemoryFileData*& slot = m_Files[to.path];
    if (slot != nullptr)
        slot->Release();
    slot = data;
    from.error = 0;
    return true;
}

// With "/m/a/x", "/m/a/y" and "/m/b" stored, listing "/m" gives the folder "/m/a" and the file
// "/m/b"; recursive adds the two files in between. The answer is true when anything lies below,
// even if the flags dropped it.
bool MemoryFileSystem::Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t*, uint32_t flags)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string prefix = entry.path;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    // Remembering one folder is enough, because the files below it are neighbours in the sorted
    // map.
    std::string lastFolder;
    bool any = false;
    for (auto it = m_Files.lower_bound(prefix); it != m_Files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it)
    {
        any = true;
        std::string rest = it->first.substr(prefix.size());
        size_t slash = rest.find('/');
        // Folders are implied by the files below them; each is listed once.
        if (slash != std::string::npos)
        {
            std::string folder = prefix + rest.substr(0, slash);
            if (folder != lastFolder && folder.size() < kFileEntryPathSize &&
                !IsDroppedByEnumerateFlags(rest.substr(0, slash).c_str(), true, flags))
            {
                DirectoryEntry& rec = list.emplace_back();
                // Fields not set below, such as the time and the link flag, stay 0.
                std::memset(&rec, 0, sizeof(rec));
                std::memcpy(rec.path, folder.c_str(), folder.size() + 1);
                rec.isDirectory = 1;
                rec.isHidden = rest[0] == '.';
            }
            lastFolder = folder;
            if (!recursive)
                continue;
        }
        // strrchr finds a slash here, since the key begins with the prefix and that ends in one.
        const char* name = std::strrchr(it->first.c_str(), '/') + 1;
        if (it->first.size() >= kFileEntryPathSize || IsDroppedByEnumerateFlags(name, false, flags))
            continue;
        DirectoryEntry& rec = list.emplace_back();
        std::memset(&rec, 0, sizeof(rec));
        std::memcpy(rec.path, it->first.c_str(), it->first.size() + 1);
        rec.isHidden = name[0] == '.';
    }
    return any;
}
