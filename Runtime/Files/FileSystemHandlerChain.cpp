/*
 * Answers file-system calls by passing them to a list of member handlers, the last added first, so
 * a later member shadows an earlier one. Yes-or-no operations stop at the first true answer. Size,
 * date and type queries go through FindExisting, so a single member answers them, while Enumerate
 * gathers from all. BindEntry ties an entry to the chain, and Open leaves it to the member that
 * succeeds or takes it back when none does.
 */
#include "Runtime/Files/FileSystemHandlerChain.h"

#include <cstring>

HandlerChain::HandlerChain() : m_Handlers(kMemFile) {}
HandlerChain::~HandlerChain() = default;

// The order of calls sets the priority. The pointer is stored as given and later called without a
// null check, so it must stay valid for as long as the chain is used.
void HandlerChain::Add(FileSystemHandler* handler)
{
    m_Handlers.push_back(handler);
}

// Walks the members, last added first, until one answers true.
#define ZZ_CHAIN_ANY(call)                                                                                             \
    for (size_t i = m_Handlers.size(); i-- > 0;)                                                                       \
        if (m_Handlers[i]->call)                                                                                       \
            return true;                                                                                               \
    return false

bool HandlerChain::Open(FileEntry& entry, uint32_t mode, uint32_t flags)
{
    // After a success the entry stays as the member left it. With A added before B, A is tried
    // only when B fails.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->Open(entry, mode, flags))
            return true;
    // A member that failed may have bound the entry to itself; the entry
    // belongs to the chain again, keeping the last member's error.
    entry.handler = this;
    entry.adapter = this;
    // A handle left by a failed member must not look like an open file.
    entry.handle = nullptr;
    return false;
}

// Null when no member has the entry, which the callers turn into 0 or false.
FileSystemHandler* HandlerChain::FindExisting(FileEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    return nullptr;
}

uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* h = FindExisting(entry);
    return h != nullptr ? h->Size(entry) : 0;
}
bool HandlerChain::IsDirectory(FileEntry& entry)
{
    FileSystemHandler* h = FindExisting(entry);
    return h != nullptr && h->IsDirectory(entry);
}
bool HandlerChain::TestFlagBit2(FileEntry& entry)
{
    FileSystemHandler* h = FindExisting(entry);
    return h != nullptr && h->TestFlagBit2(entry);
}
bool HandlerChain::IsSymbolicLink(FileEntry& entry)
{
    FileSystemHandler* h = FindExisting(entry);
    return h != nullptr && h->IsSymbolicLink(entry);
}
FileDateTime HandlerChain::GetLastModified(FileEntry& entry)
{
    FileSystemHandler* h = FindExisting(entry);
    return h != nullptr ? h->GetLastModified(entry) : 0;
}

bool HandlerChain::OwnsPath(const char* path)
{
    ZZ_CHAIN_ANY(OwnsPath(path));
}
bool HandlerChain::IsAbsolutePath(const char* path)
{
    ZZ_CHAIN_ANY(IsAbsolutePath(path));
}
bool HandlerChain::GetParentDirectory(const char* path, std::string& out)
{
    ZZ_CHAIN_ANY(GetParentDirectory(path, out));
}
bool HandlerChain::IsFileLocked(FileEntry& entry)
{
    ZZ_CHAIN_ANY(IsFileLocked(entry));
}
bool HandlerChain::ReservedTest(FileEntry& entry)
{
    ZZ_CHAIN_ANY(ReservedTest(entry));
}
bool HandlerChain::SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    ZZ_CHAIN_ANY(SetFileFlags(entry, mask, value));
}
bool HandlerChain::CreateFile(FileEntry& entry)
{
    ZZ_CHAIN_ANY(CreateFile(entry));
}
bool HandlerChain::CreateDirectory(FileEntry& entry)
{
    ZZ_CHAIN_ANY(CreateDirectory(entry));
}
// One true ends the walk: if two members hold the path, the one added earlier is not asked to
// delete its file.
bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    ZZ_CHAIN_ANY(Delete(entry, recursive));
}
bool HandlerChain::ResolveRealPath(FileEntry& entry, FileEntry& out)
{
    ZZ_CHAIN_ANY(ResolveRealPath(entry, out));
}
bool HandlerChain::Lock(FileEntry& entry, uint32_t mode)
{
    ZZ_CHAIN_ANY(Lock(entry, mode));
}
// Both entries go to the same member at each step; the chain itself does not pair a source in one
// member with a target in another.
bool HandlerChain::Copy(FileEntry& from, FileEntry& to)
{
    ZZ_CHAIN_ANY(Copy(from, to));
}
bool HandlerChain::Move(FileEntry& from, FileEntry& to)
{
    ZZ_CHAIN_ANY(Move(from, to));
}
bool HandlerChain::CheckAccess(FileEntry& entry, uint32_t mode)
{
    ZZ_CHAIN_ANY(CheckAccess(entry, mode));
}
bool HandlerChain::Exists(FileEntry& entry)
{
    ZZ_CHAIN_ANY(Exists(entry));
}

std::string HandlerChain::ToAbsolutePath(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // An answer equal to the input counts as no answer. If B returns "a" unchanged and A
        // returns "/x/a", the result is "/x/a".
        std::string answer = m_Handlers[i]->ToAbsolutePath(path);
        if (answer != path)
            return answer;
    }
    return path;
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (const char* name = m_Handlers[i]->GetFileName(path))
            return name;
    return nullptr;
}

FileReservedRecord HandlerChain::ReservedRecord(FileEntry& entry)
{
    static const FileReservedRecord zero{};
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // Sixteen zero bytes mean no answer, so the walk goes on.
        FileReservedRecord r = m_Handlers[i]->ReservedRecord(entry);
        if (std::memcmp(&r, &zero, sizeof(r)) != 0)
            return r;
    }
    return zero;
}

bool HandlerChain::Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t* reserved,
                             uint32_t flags)
{
    bool any = false;
    // The |= has no short circuit, so members after a true one are still asked. They share one
    // list, and the chain removes no duplicates from it.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        any |= m_Handlers[i]->Enumerate(entry, list, recursive, reserved, flags);
    return any;
}

void HandlerChain::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.adapter = this;
}
