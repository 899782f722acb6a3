/*
 * Stores a callback as an untyped pointer plus a flag for which of the two signatures it had, so
 * that Invoke can cast it back before the call, while Unregister finds it by that same pointer.
 */
#include "Runtime/Player/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"

void ReportCallbackArrayFull()
{
    WriteLogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", 99, kLogModeError | kLogModeFatal);
}

void CallbackArray::Register(Callback callback, CallbackWithUserData callbackWithUserData, const void* userData)
{
    if (m_NumRegistered == kMaxCallback)
    {
        ReportCallbackArrayFull();
        return;
    }
    Record& r = m_Records[m_NumRegistered++];
    r.hasUserData = callback == nullptr;
    r.callback = callback != nullptr ? reinterpret_cast<const void*>(callback)
                                     : reinterpret_cast<const void*>(callbackWithUserData);
    r.userData = userData;
}

void CallbackArray::Unregister(const void* callback, const void* userData)
{
    for (uint32_t i = 0; i < m_NumRegistered; i++)
    {
        const Record& r = m_Records[i];
        // userData takes part in the match only for records with the user data signature; a plain
        // callback matches by its pointer alone.
        if (r.callback == callback && (!r.hasUserData || r.userData == userData))
        {
            // With three records and index 0 removed, records 1 and 2 move to 0 and 1, then slot 2
            // is cleared.
            for (uint32_t j = i + 1; j < m_NumRegistered; j++)
                m_Records[j - 1] = m_Records[j];
            m_NumRegistered--;
            m_Records[m_NumRegistered] = Record();
            return;
        }
    }
}

void CallbackArray::Invoke()
{
    for (uint32_t i = 0; i < m_NumRegistered; i++)
    {
        const Record& r = m_Records[i];
        if (r.hasUserData)
            reinterpret_cast<CallbackWithUserData>(const_cast<void*>(r.callback))(r.userData);
        else
            reinterpret_cast<Callback>(const_cast<void*>(r.callback))();
    }
}
