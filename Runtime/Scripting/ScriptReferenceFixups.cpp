/*
 * Keeps one process-wide list of managed reference slots that wait for a script instance, and
 * fills or drops them. An entry enters through AddPendingScriptReference and leaves when its
 * target is fulfilled or when its target or reader is forgotten. Those three exits share
 * TakeMatching, which runs under the table's mutex, while an atomic count mirrors the list's size
 * so that calls with nothing to do return without locking. Apart from the list, a thread-local id
 * records whose script fields the current thread is reading.
 */
#include "Runtime/Scripting/ScriptReferenceFixups.h"

#include <atomic>
#include <cstring>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
struct PendingReference
{
    int32_t target;
    int32_t reader;
    void* address;
    ScriptingClassPtr klass;
};

// Few entries live at once (the forward references of one load), so a flat
// list; the count keeps the common case (none) off the lock.
struct PendingTable
{
    Mutex mutex;
    dynamic_array<PendingReference> entries{kMemScriptManager};
    std::atomic<size_t> count{0};
};

PendingTable& Table()
{
    static PendingTable* table = new PendingTable(); // outlives every static destructor that may ask
    return *table;
}

thread_local int32_t t_ReaderID = 0;

// Compacts the list in place and keeps the order of what stays; the caller must hold t.mutex. With
// entries A, B, C and a match on B, A is rewritten to slot 0, B goes to each, C moves to slot 1
// and the size becomes 2. The callback sees an entry before its slot can be overwritten.
template <class Match, class Each> void TakeMatching(PendingTable& t, Match&& match, Each&& each)
{
    size_t kept = 0;
    for (size_t i = 0; i < t.entries.size(); ++i)
    {
        if (match(t.entries[i]))
            each(t.entries[i]);
        else
            t.entries[kept++] = t.entries[i];
    }
    t.entries.resize_uninitialized(kept);
    if (kept == 0)
    {
        // An empty table holds no block: the leak checks at shut-down see none.
        dynamic_array<PendingReference> none(kMemScriptManager);
        t.entries.swap(none);
    }
    t.count.store(kept, std::memory_order_release);
}
} // namespace

void AddPendingScriptReference(int32_t targetID, int32_t readerID, void* address, ScriptingClassPtr klass)
{
    // Id 0 stands for no component, so such a slot could never be matched and would stay in the
    // list.
    if (targetID == 0 || readerID == 0 || address == nullptr)
        return;
    PendingTable& t = Table();
    Mutex::AutoLock lock(t.mutex);
    t.entries.push_back(PendingReference{targetID, readerID, address, klass});
    t.count.store(t.entries.size(), std::memory_order_release);
}

void FulfilPendingScriptReferences(int32_t targetID, ScriptingObjectPtr instance)
{
    PendingTable& t = Table();
    if (t.count.load(std::memory_order_acquire) == 0)
        return;
    Mutex::AutoLock lock(t.mutex);
    ScriptingClassPtr klass = instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
    TakeMatching(
        t, [&](const PendingReference& e) { return e.target == targetID; },
        [&](const PendingReference& e)
        {
            // An entry recorded without a class accepts an instance of any class.
            if (instance != nullptr && (e.klass == nullptr || ScriptingClassIsSubclassOf(klass, e.klass)))
                std::memcpy(e.address, &instance, sizeof instance);
        });
}

void ForgetPendingScriptReferences(int32_t id)
{
    PendingTable& t = Table();
    if (id == 0 || t.count.load(std::memory_order_acquire) == 0)
        return;
    Mutex::AutoLock lock(t.mutex);
    TakeMatching(
        t, [&](const PendingReference& e) { return e.target == id || e.reader == id; },
        [](const PendingReference&) {});
}

void ForgetPendingScriptReferencesOfReader(int32_t readerID)
{
    PendingTable& t = Table();
    if (readerID == 0 || t.count.load(std::memory_order_acquire) == 0)
        return;
    Mutex::AutoLock lock(t.mutex);
    TakeMatching(
        t, [&](const PendingReference& e) { return e.reader == readerID; }, [](const PendingReference&) {});
}

size_t GetPendingScriptReferenceCount()
{
    return Table().count.load(std::memory_order_acquire);
}

int32_t GetScriptFieldReaderID()
{
    return t_ReaderID;
}

// Saving the previous id lets scopes nest: an inner read restores the outer reader when it ends.
ScriptFieldReaderScope::ScriptFieldReaderScope(int32_t readerID) : m_Previous(t_ReaderID)
{
    t_ReaderID = readerID;
}

ScriptFieldReaderScope::~ScriptFieldReaderScope()
{
    t_ReaderID = m_Previous;
}
