#pragma once

// CallbackArray: a fixed array of 64 callbacks for one engine event. Entries
// registered with user data are called with it first; the others with the
// event's arguments alone. Live entries are the first `count` slots, in
// registration order. Main thread only; never allocates.
//
// During Invoke, a callback that registers another makes the new entry run in
// the same pass; one that unregisters an entry takes it out at once, and the
// walk carries on with the entry that followed the running one, so nobody is
// skipped (also with nested invokes of the same array).

#include <cstdint>

namespace callback_detail
{
void LogRegistrationFailed();
}

template <class... Args>
class CallbackArrayT
{
public:
    typedef void (*Callback)(Args...);
    typedef void (*CallbackWithUserData)(const void* userData, Args...);
    static constexpr uint32_t kMaxCallback = 64;

    // Exactly one of the two functions is non-null. A full array logs
    // "Callback registration failed. Increase kMaxCallback." and drops the
    // registration (answers false).
    bool Register(Callback callback, CallbackWithUserData callbackWithUserData = nullptr,
                  const void* userData = nullptr)
    {
        if (m_Count >= kMaxCallback)
        {
            callback_detail::LogRegistrationFailed();
            return false;
        }
        Entry& e = m_Entries[m_Count];
        e.function = callback != nullptr ? reinterpret_cast<void*>(callback)
                                         : reinterpret_cast<void*>(callbackWithUserData);
        e.userData = userData;
        e.hasUserData = callback == nullptr;
        ++m_Count;
        return true;
    }
    bool Register(CallbackWithUserData callbackWithUserData, const void* userData)
    {
        return Register(nullptr, callbackWithUserData, userData);
    }

    // Removes the first entry with this function that has no user data or
    // the given user data; nothing when there is none.
    void Unregister(Callback callback, const void* userData = nullptr)
    {
        UnregisterFunction(reinterpret_cast<void*>(callback), userData);
    }
    void Unregister(CallbackWithUserData callback, const void* userData)
    {
        UnregisterFunction(reinterpret_cast<void*>(callback), userData);
    }

    void Invoke(Args... args)
    {
        InvokeFrame frame{0, m_Invoking};
        m_Invoking = &frame;
        // The count is read again before each step.
        for (; frame.index < m_Count; ++frame.index)
        {
            Entry e = m_Entries[frame.index];
            if (e.hasUserData)
                reinterpret_cast<CallbackWithUserData>(e.function)(e.userData, args...);
            else
                reinterpret_cast<Callback>(e.function)(args...);
        }
        m_Invoking = frame.next;
    }

    uint32_t GetCount() const { return m_Count; }
    bool IsRegistered(Callback callback, const void* userData = nullptr) const
    {
        return Find(reinterpret_cast<void*>(callback), userData) >= 0;
    }
    bool IsRegistered(CallbackWithUserData callback, const void* userData) const
    {
        return Find(reinterpret_cast<void*>(callback), userData) >= 0;
    }

private:
    struct Entry
    {
        void* function;
        const void* userData;
        uint8_t hasUserData;
    };
    struct InvokeFrame
    {
        uint32_t index;
        InvokeFrame* next;
    };

    int Find(void* function, const void* userData) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            if (m_Entries[i].function == function && (!m_Entries[i].hasUserData || m_Entries[i].userData == userData))
                return int(i);
        return -1;
    }

    void UnregisterFunction(void* function, const void* userData)
    {
        int found = Find(function, userData);
        if (found < 0)
            return;
        uint32_t k = uint32_t(found);
        for (uint32_t i = k; i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        --m_Count;
        m_Entries[m_Count] = Entry{nullptr, nullptr, 0};
        // Running walks step back over the removed slot (the index wraps
        // from 0 to the top and comes back to 0 with the walk's increment).
        for (InvokeFrame* f = m_Invoking; f != nullptr; f = f->next)
            if (k <= f->index)
                --f->index;
    }

    // Constant-initialised, so arrays in static storage are usable from
    // static initialisers.
    Entry m_Entries[kMaxCallback] = {};
    uint32_t m_Count = 0;
    InvokeFrame* m_Invoking = nullptr;
};

typedef CallbackArrayT<> CallbackArray;
