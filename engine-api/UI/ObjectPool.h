#pragma once

// ZazavEngine.UI.ObjectPool<T> and ListPool<T>: reusable objects handed out
// and taken back, so per-frame rebuilding and event dispatch allocate
// nothing once warm. T is a managed object pointer whose class has a static
// New(). ListPool keeps one pool per element type while the runtime runs;
// its lists come back empty.
//
// Each C++ instantiation of ObjectPool is an instance of the generic class
// "ObjectPool`1" of "ZazavEngine.UI.dll"; its stack is a field, so the
// collector sees the released elements.

#include <cstdint>
#include <type_traits>

#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptReflection.h"

namespace ZazavEngine::UI
{
script::Class* ObjectPoolDefinition();
// Logged when the element released is already the last one released.
void LogDoubleRelease();
constexpr const char* kDoubleReleaseError = "Internal error. Trying to destroy object that is already released to pool.";

template <class T> class ObjectPool final : public script::Object
{
    static_assert(std::is_pointer_v<T>, "pooled elements are managed objects");

public:
    using Action = void (*)(T);

    script::List<T>* m_Stack = nullptr; // top at the end
    Action m_ActionOnGet = nullptr;
    Action m_ActionOnRelease = nullptr;
    int32_t m_CountAll = 0;
    // ListPool's pool of this type: a static of the class, so the collector
    // roots it and the runtime clears it when it stops.
    static inline ObjectPool* s_Shared = nullptr;

    static ObjectPool* New(Action onGet, Action onRelease)
    {
        auto* pool = static_cast<ObjectPool*>(script::ObjectNewOrRaise(ScriptInflatedClass()));
        pool->m_Stack = script::List<T>::New();
        pool->m_ActionOnGet = onGet;
        pool->m_ActionOnRelease = onRelease;
        return pool;
    }

    int32_t get_countAll() const { return m_CountAll; }
    int32_t get_countInactive() const { return m_Stack->get_Count(); }
    int32_t get_countActive() const { return get_countAll() - get_countInactive(); }

    T Get()
    {
        T element;
        const int32_t n = m_Stack->get_Count();
        if (n == 0)
        {
            element = std::remove_pointer_t<T>::New();
            ++m_CountAll;
        }
        else
        {
            element = m_Stack->get_Item(n - 1);
            m_Stack->RemoveAt(n - 1);
        }
        if (m_ActionOnGet != nullptr)
            m_ActionOnGet(element);
        return element;
    }

    void Release(T element)
    {
        const int32_t n = m_Stack->get_Count();
        if (n > 0 && m_Stack->get_Item(n - 1) == element)
            LogDoubleRelease();
        if (m_ActionOnRelease != nullptr)
            m_ActionOnRelease(element);
        m_Stack->Add(element);
    }

    static script::Class* ScriptInflatedClass()
    {
        // Looked up each time: the runtime forgets its classes when it stops.
        script::Class* arguments[] = {script::detail::ClassOfValue<T>()};
        script::detail::ErasedInflateDesc d{sizeof(ObjectPool), script::detail::FactoryFor<ObjectPool>(),
                                            script::detail::CorlibPrimitive(script::kTypeObject), &Members};
        return script::detail::InflateErased(ObjectPoolDefinition(), arguments, 1, d);
    }

private:
    static void Members(script::ClassBuilder& b)
    {
        b.Field("m_Stack", &ObjectPool::m_Stack, script::kFieldPrivate | script::kFieldInitOnly)
            .Static("s_Shared", &ObjectPool::s_Shared, script::kFieldPrivate | script::kFieldStatic)
            .Property("countAll", &ObjectPool::get_countAll)
            .Property("countActive", &ObjectPool::get_countActive)
            .Property("countInactive", &ObjectPool::get_countInactive)
            .Method("Get", &ObjectPool::Get)
            .Method("Release", &ObjectPool::Release);
    }
};


template <class T> class ListPool
{
public:
    using Pool = ObjectPool<script::List<T>*>;

    static script::List<T>* Get() { return GetPool()->Get(); }
    static void Release(script::List<T>* list) { GetPool()->Release(list); }

    // Made on first use.
    static Pool* GetPool()
    {
        if (Pool::s_Shared == nullptr)
            Pool::s_Shared = Pool::New(nullptr, [](script::List<T>* l) { l->Clear(); });
        return Pool::s_Shared;
    }
};
} // namespace ZazavEngine::UI
