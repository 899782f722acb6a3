#include "Runtime/Audio/ScriptSampleBufferPool.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"

namespace
{
ScriptingClassPtr FloatClass()
{
    return ScriptingClassFromImage(ScriptingGetCorlib(), "System", "Single");
}
} // namespace

ScriptSampleBufferPool::~ScriptSampleBufferPool()
{
    Mutex::AutoLock lock(m_FilterLock);
    Free();
}

void ScriptSampleBufferPool::Free()
{
    // A handle of a runtime that has stopped since is not ours to free.
    if (m_FilterArrayHandle != kScriptingGCHandleNone && ScriptingDomainGet() != nullptr)
        ScriptingGCHandleFree(m_FilterArrayHandle);
    m_FilterArrayHandle = kScriptingGCHandleNone;
    m_FilterArray = nullptr;
    m_FilterLength = 0;
}

void ScriptSampleBufferPool::Allocate()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    Allocate(manager->GetFMODSystem());
}

void ScriptSampleBufferPool::Allocate(FMOD::System* kit)
{
    // The kit is asked before the lock: its mixer thread takes the kit's own
    // lock first and then ours, in every filter callback.
    unsigned bufferLength = 0;
    int outputChannels = 0, maxInputChannels = 0;
    if (kit != nullptr)
    {
        kit->getDSPBufferSize(&bufferLength, nullptr);
        kit->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    }
    Mutex::AutoLock lock(m_FilterLock);
    // The old array and its pin go: keeping them would leak one per call.
    Free();
    if (ScriptingDomainGet() == nullptr)
        return;
    m_FilterLength = int32_t(bufferLength) * std::max(outputChannels, maxInputChannels);
    m_FilterArray = ScriptingArrayNew(FloatClass(), sizeof(float), m_FilterLength);
    m_FilterArrayHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_FilterArray));
    if (m_FilterArray == nullptr)
        m_FilterLength = 0;
}

ScriptingArrayPtr ScriptSampleBufferPool::GetFilterBuffer(int32_t length)
{
    if (length == m_FilterLength && m_FilterArray != nullptr)
        return m_FilterArray;
    return ScriptingArrayNew(FloatClass(), sizeof(float), length);
}
