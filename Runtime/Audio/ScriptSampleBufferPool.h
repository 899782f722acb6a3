#pragma once

// The managed float array script filters share: one pinned array sized from
// the kit's DSP buffer length and channel counts, lent to each filter
// callback under the filter lock; a block of another length gets a fresh
// array. Owned by the audio manager, created on first need.

#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "platform/audio/AudioKit.h"

class ScriptSampleBufferPool
{
public:
    ScriptSampleBufferPool() = default;
    ~ScriptSampleBufferPool();
    ScriptSampleBufferPool(const ScriptSampleBufferPool&) = delete;
    ScriptSampleBufferPool& operator=(const ScriptSampleBufferPool&) = delete;

    // (Re)creates the filter array from the kit's current configuration;
    // the previous array's pinned handle is freed. Main thread.
    void Allocate();
    // The same from a given kit system.
    void Allocate(FMOD::System* kit);
    // With the filter lock held: the pooled array for its own length, else a
    // new array of exactly `length` floats that is not kept.
    ScriptingArrayPtr GetFilterBuffer(int32_t length);
    Mutex& GetFilterLock() { return m_FilterLock; }
    int32_t GetFilterLength() const { return m_FilterLength; }

private:
    void Free();

    ScriptingArrayPtr m_FilterArray = nullptr;
    ScriptingGCHandle m_FilterArrayHandle = kScriptingGCHandleNone;
    int32_t m_FilterLength = 0;
    Mutex m_FilterLock;
};
