#pragma once
// Generic helpers several features instantiate:
// - ComponentPool<T>: reusable scene components; take clones the prototype
//   when no idle item is left, give-back parks the item (inactive, under the
//   park transform, local pose reset). Take and give back under a lock.
// - PoolWarmUp<T>: a coroutine that takes `count` items half a second apart,
//   then gives them back one per end of frame.
// - Callback1/Callback2 and TypedHandler<T> (checked cast of an untyped
//   argument); list helpers Shuffle (forward Fisher-Yates on the engine's
//   random range), Swap and LastOfKind.
// - SlotArray and TypedSlotArray<T>: a fixed set of object slots (empty is
//   none), seen untyped or with element kind T (checked on read).
// SnapshotList<T> lives with the pools in game/shared/pool.
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Random.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "game/network/encoding/KernelLog.h"
#include "game/shared/ObjectUtil.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{

// The UI toolkit's destroy of a game object; the engine's Destroy until the
// toolkit installs its own.
struct ToolkitDestroy
{
    using Fn = void (*)(ZazavEngine::GameObject* gameObject);
    static inline Fn destroy = nullptr;
    static void Destroy(ZazavEngine::GameObject* gameObject)
    {
        if (destroy != nullptr)
            destroy(gameObject);
        else
            ZazavEngine::Object::Destroy(gameObject);
    }
};

template <class T> class ComponentPool
{
public:
    ComponentPool(T* prototype_, ZazavEngine::Transform* park_)
        : prototype(script::GCHandleNew(prototype_, false)), park(script::GCHandleNew(park_, false))
    {
    }
    ~ComponentPool()
    {
        for (script::GCHandle h : idle)
            script::GCHandleFree(h);
        script::GCHandleFree(prototype);
        script::GCHandleFree(park);
    }
    ComponentPool(const ComponentPool&) = delete;
    ComponentPool& operator=(const ComponentPool&) = delete;

    T* Take()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!idle.empty())
        {
            script::GCHandle h = idle.back();
            idle.pop_back();
            T* item = static_cast<T*>(script::GCHandleGetTarget(h));
            script::GCHandleFree(h);
            return item;
        }
        return ObjectUtil::Instantiate(static_cast<T*>(script::GCHandleGetTarget(prototype)));
    }

    void GiveBack(T* item)
    {
        std::lock_guard<std::mutex> hold(lock);
        idle.push_back(script::GCHandleNew(item, false));
        item->get_gameObject()->SetActive(false);
        ZazavEngine::Transform* t = item->get_transform();
        t->SetParent(static_cast<ZazavEngine::Transform*>(script::GCHandleGetTarget(park)), true);
        t->set_localPosition({0.0f, 0.0f, 0.0f});
        t->set_localScale({1.0f, 1.0f, 1.0f});
        ZazavEngine::Quaternion identity;
        identity.x = identity.y = identity.z = 0.0f;
        identity.w = 1.0f;
        t->set_localRotation(identity);
    }

    // Idle items still alive lose their game objects; destroyed ones are skipped.
    void DestroyAll()
    {
        std::lock_guard<std::mutex> hold(lock);
        for (script::GCHandle h : idle)
        {
            T* item = static_cast<T*>(script::GCHandleGetTarget(h));
            if (ZazavEngine::Object::op_Implicit(item))
                ToolkitDestroy::Destroy(item->get_gameObject());
            script::GCHandleFree(h);
        }
        idle.clear();
    }

    int32_t CountIdle() const { return static_cast<int32_t>(idle.size()); }

private:
    std::vector<script::GCHandle> idle;
    std::mutex lock;
    script::GCHandle prototype;
    script::GCHandle park;
};

template <class T> script::IEnumerator PoolWarmUp(ComponentPool<T>* pool, int32_t count)
{
    std::vector<script::GCHandle> taken;
    taken.reserve(static_cast<size_t>(count < 0 ? 0 : count));
    for (int32_t i = 0; i < count; ++i)
    {
        taken.push_back(script::GCHandleNew(pool->Take(), false));
        co_yield ZazavEngine::WaitForSeconds::New(0.5f);
    }
    for (script::GCHandle h : taken)
    {
        pool->GiveBack(static_cast<T*>(script::GCHandleGetTarget(h)));
        script::GCHandleFree(h);
        co_yield script::New<ZazavEngine::WaitForEndOfFrame>();
    }
}

// Slots of managed objects held by handles, so the collector keeps them.
class SlotArray
{
public:
    explicit SlotArray(int32_t capacity = 0) { Resize(capacity); }
    ~SlotArray()
    {
        for (script::GCHandle h : slots)
            script::GCHandleFree(h);
    }
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;

    int32_t Count() const
    {
        int32_t n = 0;
        for (script::GCHandle h : slots)
            n += h != script::kNoGCHandle ? 1 : 0;
        return n;
    }
    int32_t Capacity() const { return static_cast<int32_t>(slots.size()); }
    // Slots beyond the new capacity are dropped.
    void Resize(int32_t capacity)
    {
        size_t n = static_cast<size_t>(capacity < 0 ? 0 : capacity);
        for (size_t i = n; i < slots.size(); ++i)
            script::GCHandleFree(slots[i]);
        slots.resize(n, script::kNoGCHandle);
    }
    bool Contains(script::Object* o) const { return o != nullptr && IndexOf(o) >= 0; }
    // Into the first free slot; false when full.
    bool Add(script::Object* o)
    {
        for (script::GCHandle& h : slots)
            if (h == script::kNoGCHandle)
            {
                h = script::GCHandleNew(o, false);
                return true;
            }
        return false;
    }
    bool Remove(script::Object* o)
    {
        int32_t i = o != nullptr ? IndexOf(o) : -1;
        if (i < 0)
        {
            LogKernelWarning(u"SlotArray: the object is not in the array");
            return false;
        }
        RemoveAt(i);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        script::GCHandle& h = slots.at(static_cast<size_t>(index));
        script::GCHandleFree(h);
        h = script::kNoGCHandle;
    }
    script::Object* Get(int32_t index) const { return script::GCHandleGetTarget(slots.at(static_cast<size_t>(index))); }
    void Set(int32_t index, script::Object* o)
    {
        script::GCHandle& h = slots.at(static_cast<size_t>(index));
        script::GCHandleFree(h);
        h = o != nullptr ? script::GCHandleNew(o, false) : script::kNoGCHandle;
    }
    int32_t IndexOf(script::Object* o) const
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (script::GCHandleGetTarget(slots[i]) == o)
                return static_cast<int32_t>(i);
        return -1;
    }

private:
    std::vector<script::GCHandle> slots;
};

template <class T> class TypedSlotArray
{
public:
    explicit TypedSlotArray(int32_t capacity = 0) : array(capacity) {}
    int32_t Count() const { return array.Count(); }
    int32_t Capacity() const { return array.Capacity(); }
    void Resize(int32_t capacity) { array.Resize(capacity); }
    bool Contains(T* o) const { return array.Contains(o); }
    bool Add(T* o) { return array.Add(o); }
    bool Remove(T* o) { return array.Remove(o); }
    void RemoveAt(int32_t index) { array.RemoveAt(index); }
    // None for an empty slot; the invalid-cast error for another kind.
    T* Get(int32_t index) const
    {
        script::Object* o = array.Get(index);
        return o != nullptr ? engine_api::CastTo<T>(o) : nullptr;
    }
    void Set(int32_t index, T* o) { array.Set(index, o); }
    SlotArray& Untyped() { return array; }

private:
    SlotArray array;
};

template <class A> using Callback1 = void (*)(A);
template <class A, class B> using Callback2 = void (*)(A, B);

// Calls the handler with the argument cast to T (invalid-cast for another
// kind; none stays none); the second argument, when given, passes unchanged.
template <class T, class Extra = void> class TypedHandler
{
public:
    using Handler = void (*)(T*, Extra);
    explicit TypedHandler(Handler h) : handler(h) {}
    void Invoke(script::Object* argument, Extra extra) const
    {
        handler(argument != nullptr ? engine_api::CastTo<T>(argument) : nullptr, extra);
    }
    Handler handler;
};
template <class T> class TypedHandler<T, void>
{
public:
    using Handler = void (*)(T*);
    explicit TypedHandler(Handler h) : handler(h) {}
    void Invoke(script::Object* argument) const
    {
        handler(argument != nullptr ? engine_api::CastTo<T>(argument) : nullptr);
    }
    Handler handler;
};

struct ListUtil
{
    template <class E> static void Shuffle(std::vector<E>& list)
    {
        for (int32_t i = 1; i < static_cast<int32_t>(list.size()); ++i)
        {
            int32_t j = ZazavEngine::Random::Range(0, i + 1);
            if (j != i)
                std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
    }
    static void Swap(int32_t& a, int32_t& b) { std::swap(a, b); }
    static void Swap(script::Object*& a, script::Object*& b) { std::swap(a, b); }
    // From the last item to the first: the first of kind T, or none.
    template <class T, class U> static T* LastOfKind(const std::vector<U*>& items)
    {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (*it != nullptr && script::ObjectIsInstance(*it, script::ClassOf<T>()))
                return static_cast<T*>(*it);
        return nullptr;
    }
};

} // namespace zz::game
