/*
 * Declares a handler that answers through a list of others and holds no file state of its own.
 * Open and the path operations are passed on, while the byte operations are stubs, since a member
 * that opens an entry can bind it to itself. Without members the chain opens nothing and finds
 * nothing.
 */
#pragma once

// HandlerChain: several handlers behind one. Members are asked from the last
// added to the first; the chain owns neither them nor their entries.

#include "Runtime/Files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain();
    ~HandlerChain() override;

    void Add(FileSystemHandler* handler);
    size_t GetCount() const { return m_Handlers.size(); }

    bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
    // These stubs serve an entry still bound to the chain, which has no open file behind it. They
    // leave the byte count unwritten, so the caller must set it beforehand.
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    // True, because the chain has nothing of its own to close.
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, uint64_t, uint32_t) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool OwnsPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    // BindEntry only sets two pointers, so there is nothing to give back.
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "Chain"; }
    bool GetParentDirectory(const char* path, std::string& out) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool TestFlagBit2(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    FileDateTime GetLastModified(FileEntry& entry) override;
    bool IsFileLocked(FileEntry& entry) override;
    bool ReservedTest(FileEntry& entry) override;
    bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // Takes the same walk as Delete, so the members' own DeleteRecursive is not called from here.
    bool DeleteRecursive(FileEntry& entry) override { return Delete(entry, true); }
    bool ResolveRealPath(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, uint32_t mode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    FileReservedRecord ReservedRecord(FileEntry& entry) override;
    bool CheckAccess(FileEntry& entry, uint32_t mode) override;
    bool Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t* reserved,
                   uint32_t flags) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    FileSystemHandler* FindExisting(FileEntry& entry);
    // Borrowed pointers in the order of Add; the highest index has the first say.
    dynamic_array<FileSystemHandler*> m_Handlers;
};
