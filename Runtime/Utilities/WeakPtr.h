#pragma once

// Weak pointers between threads: the target's owner and every weak pointer
// share one reference-counted record holding the target. The owner clears
// the record when the target dies; a weak pointer then reads null.

#include "Runtime/Memory/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(void* target) : m_Target(target) {}

    void* GetTarget() const { return __atomic_load_n(&m_Target, __ATOMIC_ACQUIRE); }
    void ClearTarget() { __atomic_store_n(&m_Target, static_cast<void*>(nullptr), __ATOMIC_RELEASE); }

protected:
    // Each concrete shared-data class supplies its own destruction.
    ~WeakPtrSharedData() override = default;

private:
    void* m_Target;
};

template <class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        explicit SharedData(T* target) : WeakPtrSharedData(target) {}
        T* Get() const { return static_cast<T*>(GetTarget()); }

    protected:
        ~SharedData() override = default;
    };

    WeakPtr() = default;
    // Takes a reference of its own; the record was allocated under `label`.
    WeakPtr(SharedData* data, MemLabelIdentifier label) : m_Data(data), m_Label(label)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data, other.m_Label) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (this != &other)
        {
            WeakPtr copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~WeakPtr()
    {
        if (m_Data != nullptr)
            m_Data->Release(m_Label);
    }

    T* Get() const { return m_Data != nullptr ? m_Data->Get() : nullptr; }
    bool IsNull() const { return Get() == nullptr; }

private:
    void Swap(WeakPtr& other)
    {
        SharedData* d = m_Data;
        m_Data = other.m_Data;
        other.m_Data = d;
        MemLabelIdentifier l = m_Label;
        m_Label = other.m_Label;
        other.m_Label = l;
    }

    SharedData* m_Data = nullptr;
    MemLabelIdentifier m_Label = kMemDefault;
};
