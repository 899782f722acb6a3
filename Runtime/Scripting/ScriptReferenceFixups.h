#pragma once

// Script fields read from a serialized file that refer to a script component
// whose data comes later in the same load. Reading must never start another
// read, so the component is only produced: it has no managed instance yet,
// and the field (or array element) is filled once the component's own read
// made one. Engine objects need none of this: their wrappers can be made for
// a produced object at once.
//
// A waiting field lies inside managed storage reachable from the instance of
// the component being read (the reader), which its pinned handle keeps; so an
// entry lives at most as long as its reader's instance and its target: both
// going away forget it. Thread-safe (reads run on the loading thread).

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// `address` holds a managed reference of class `klass` (or a subclass) inside
// storage of the reader's instance.
void AddPendingScriptReference(int32_t targetID, int32_t readerID, void* address, ScriptingClassPtr klass);
// After the target's read: each waiting field takes the instance when its
// class fits (else stays null); the entries are forgotten either way.
void FulfilPendingScriptReferences(int32_t targetID, ScriptingObjectPtr instance);
// The reader's instance goes: forgets what waits inside it.
void ForgetPendingScriptReferencesOfReader(int32_t readerID);
// The component goes: forgets what waits for it and what waits inside it.
void ForgetPendingScriptReferences(int32_t id);
size_t GetPendingScriptReferenceCount();

// The component whose script fields the current thread reads (0: none):
// set around the read of a component's fields.
int32_t GetScriptFieldReaderID();
class ScriptFieldReaderScope
{
public:
    explicit ScriptFieldReaderScope(int32_t readerID);
    ~ScriptFieldReaderScope();
    ScriptFieldReaderScope(const ScriptFieldReaderScope&) = delete;
    ScriptFieldReaderScope& operator=(const ScriptFieldReaderScope&) = delete;

private:
    int32_t m_Previous;
};
