#pragma once

// PerThreadPointerSlot: one pointer per thread, null on every thread until
// a caller stores one. The persistent manager clears
// it around each object's after-load with PerThreadPointerSlotClearScope.

class PerThreadPointerSlot
{
public:
    static void* Get();
    static void Set(void* value);
};

// Saves the calling thread's slot, clears it, and restores the saved pointer
// when the scope ends (also when an exception passes).
class PerThreadPointerSlotClearScope
{
public:
    PerThreadPointerSlotClearScope() : m_Saved(PerThreadPointerSlot::Get()) { PerThreadPointerSlot::Set(nullptr); }
    ~PerThreadPointerSlotClearScope() { PerThreadPointerSlot::Set(m_Saved); }
    PerThreadPointerSlotClearScope(const PerThreadPointerSlotClearScope&) = delete;
    PerThreadPointerSlotClearScope& operator=(const PerThreadPointerSlotClearScope&) = delete;

private:
    void* m_Saved;
};
