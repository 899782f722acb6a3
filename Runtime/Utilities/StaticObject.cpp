/*
 * Ties the life of a log-message set to initialize and cleanup callbacks, and uses one such set to
 * drop repeated messages. A static registrar hands g_LogMessages to RegisterStaticObject, which
 * queues the callbacks with the record as their data; LogMessageOnce then inserts into the set and
 * writes the message if the insertion was new. Records are kept by pointer, so they must outlive
 * the cleanup callback.
 */
#include "Runtime/Utilities/StaticObject.h"

#include <cstring>
#include <new>
#include <set>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
// Entries and tree nodes of the message set live under label Utility.
template <class T>
struct UtilityAllocator
{
    typedef T value_type;
    UtilityAllocator() = default;
    template <class U>
    UtilityAllocator(const UtilityAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        // Standard containers expect allocate to throw rather than return null, so a failed
        // allocation becomes bad_alloc.
        void* p = AllocateAligned(n * sizeof(T), alignof(T), kMemUtility, kAllocateOptionNone, __FILE__, __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, kMemUtility); }
    template <class U>
    bool operator==(const UtilityAllocator<U>&) const
    {
        // The allocator has no state, so memory from one instance can be freed by another,
        // including one rebound to a different type.
        return true;
    }
    template <class U>
    bool operator!=(const UtilityAllocator<U>&) const
    {
        return false;
    }
};

typedef std::basic_string<char, std::char_traits<char>, UtilityAllocator<char>> UtilityString;

struct LogOnceEntry
{
    int instanceID;
    int mode;
    UtilityString text;
};

// By instance id, then mode, then text bytewise.
struct LogOnceLess
{
    // Two entries count as the same message when neither sorts before the other, that is, when all
    // three fields match. Comparing the integers first avoids most text comparisons between
    // different objects.
    bool operator()(const LogOnceEntry& a, const LogOnceEntry& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.text.compare(b.text) < 0;
    }
};

typedef std::set<LogOnceEntry, LogOnceLess, UtilityAllocator<LogOnceEntry>> LogOnceSet;

void CreateStaticObject(void* data)
{
    StaticObjectRecord* record = static_cast<StaticObjectRecord*>(data);
    // Makes creation idempotent: an object that already exists is kept with its contents.
    if (record->object != nullptr)
        return;
    // The record's alignment can raise the set's natural alignment but not lower it: where alignof
    // is 8, a record asking for 4 gets 8 and one asking for 16 gets 16. If the allocation returns
    // null, object stays null and LogMessageOnce logs without filtering.
    void* memory = AllocateAligned(sizeof(LogOnceSet), record->alignment < int(alignof(LogOnceSet)) ? alignof(LogOnceSet) : size_t(record->alignment),
                                   record->label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory != nullptr)
        record->object = new (memory) LogOnceSet();
}

void DestroyStaticObject(void* data)
{
    StaticObjectRecord* record = static_cast<StaticObjectRecord*>(data);
    if (record->object == nullptr)
        return;
    LogOnceSet* set = static_cast<LogOnceSet*>(record->object);
    // Cleared before the destructor runs, so the record no longer points at a set being torn down,
    // and a second cleanup returns early.
    record->object = nullptr;
    set->~LogOnceSet();
    FreeWithLabel(set, record->label);
}

// A null name becomes empty. strncpy does not terminate a source that fills its limit, so the last
// byte is set by hand: a 40-character name keeps its first 31.
void CopyName(char (&field)[32], const char* name)
{
    if (name == nullptr)
        name = "";
    std::strncpy(field, name, sizeof(field) - 1);
    field[sizeof(field) - 1] = '\0';
}

// Constant-initialised, so LogMessageOnce works (always logging) even from
// static initialisers that run before this file's.
StaticObjectRecord g_LogMessages = {nullptr, kMemUtility, 16, {}, {}};

struct RegisterLogMessages
{
    // Runs during static initialisation, and only fills in the names and queues the callbacks; the
    // set itself is allocated at start-up.
    RegisterLogMessages() { RegisterStaticObject(&g_LogMessages, "LogMessages", "", kStaticObjectCreateAtStartup, 0); }
} g_RegisterLogMessages;
} // namespace

void RegisterStaticObject(StaticObjectRecord* record, const char* name, const char* secondName, int creationMode,
                          int order)
{
    CopyName(record->name, name);
    CopyName(record->secondName, secondName);
    switch (creationMode)
    {
        case kStaticObjectCreateNow:
            CreateStaticObject(record);
            // The object exists already, so the record gets no initialize callback, just the
            // cleanup.
            AddInitializeCleanupRecord(nullptr, &DestroyStaticObject, order, record);
            break;
        case kStaticObjectCreateAtStartup:
            AddInitializeCleanupRecord(&CreateStaticObject, &DestroyStaticObject, order, record);
            break;
        default:
            AddInitializeCleanupRecord(nullptr, &DestroyStaticObject, order, record);
            break;
    }
}

void LogMessageOnce(const char* text, int mode, int instanceID)
{
    if (text == nullptr)
        text = "";
    LogOnceSet* set = static_cast<LogOnceSet*>(g_LogMessages.object);
    if (set != nullptr)
    {
        LogOnceEntry entry{instanceID, mode, UtilityString(text)};
        // insert reports false in second when an equal entry is present, which means this message
        // was already logged.
        if (!set->insert(std::move(entry)).second)
            return;
    }
    WriteLogMessage(text, 0, "", 0, mode, instanceID);
}

void ClearLogMessageOnceSet()
{
    if (LogOnceSet* set = static_cast<LogOnceSet*>(g_LogMessages.object))
        set->clear();
}
