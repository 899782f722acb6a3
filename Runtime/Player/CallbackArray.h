#pragma once

// A fixed list of 64 callbacks run in registration order; the engine keeps
// one per engine event. Main thread only, no lock.

#include <cstdint>

class CallbackArray
{
public:
    typedef void (*Callback)();
    typedef void (*CallbackWithUserData)(const void* userData);

    enum
    {
        kMaxCallback = 64
    };

    // Give one of the two callbacks and null for the other. A 65th record
    // logs an error and is dropped.
    void Register(Callback callback, CallbackWithUserData callbackWithUserData, const void* userData);
    // Removes the first matching record; later ones move down one index.
    void Unregister(const void* callback, const void* userData);
    // Re-reads the count after each call: records added meanwhile run too.
    void Invoke();

    uint32_t GetNumRegistered() const { return m_NumRegistered; }

private:
    struct Record
    {
        const void* callback;
        const void* userData;
        bool hasUserData;
    };
    Record m_Records[kMaxCallback] = {};
    uint32_t m_NumRegistered = 0;
};

// The same with one argument passed on to every callback.
template <class Arg>
class CallbackArray1
{
public:
    typedef void (*Callback)(Arg);
    typedef void (*CallbackWithUserData)(const void* userData, Arg);
    enum
    {
        kMaxCallback = 64
    };

    void Register(Callback callback, CallbackWithUserData callbackWithUserData, const void* userData);
    void Unregister(const void* callback, const void* userData);
    void Invoke(Arg arg);
    uint32_t GetNumRegistered() const { return m_NumRegistered; }

private:
    struct Record
    {
        const void* callback;
        const void* userData;
        bool hasUserData;
    };
    Record m_Records[kMaxCallback] = {};
    uint32_t m_NumRegistered = 0;
};

void ReportCallbackArrayFull();

template <class Arg>
void CallbackArray1<Arg>::Register(Callback callback, CallbackWithUserData callbackWithUserData, const void* userData)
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

template <class Arg>
void CallbackArray1<Arg>::Unregister(const void* callback, const void* userData)
{
    for (uint32_t i = 0; i < m_NumRegistered; i++)
    {
        const Record& r = m_Records[i];
        if (r.callback == callback && (!r.hasUserData || r.userData == userData))
        {
            for (uint32_t j = i + 1; j < m_NumRegistered; j++)
                m_Records[j - 1] = m_Records[j];
            m_NumRegistered--;
            m_Records[m_NumRegistered] = Record();
            return;
        }
    }
}

template <class Arg>
void CallbackArray1<Arg>::Invoke(Arg arg)
{
    for (uint32_t i = 0; i < m_NumRegistered; i++)
    {
        const Record& r = m_Records[i];
        if (r.hasUserData)
            reinterpret_cast<CallbackWithUserData>(const_cast<void*>(r.callback))(r.userData, arg);
        else
            reinterpret_cast<Callback>(const_cast<void*>(r.callback))(arg);
    }
}
