#pragma once

// ZazavEngine.UI.Collections.IndexedSet<T>: a list with constant-time
// membership, lookup and removal. Removal moves the last element into the
// hole, so order is not kept. Invariant: the index map holds exactly the
// list's elements, each mapped to its position; an element occurs once.
//
// Each C++ instantiation is an instance of the generic class "IndexedSet`1"
// of "ZazavEngine.UI.dll", made on first use; the list and the map are its
// fields, so the collector sees the elements.

#include <cstdint>

#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptReflection.h"

namespace ZazavEngine::UI::Collections
{
// The generic definitions of the UI image, set by its registrar.
script::Class* IndexedSetDefinition();
[[noreturn]] void RaiseIndexedSetInsert();
[[noreturn]] void RaiseIndexedSetEnumeration();

template <class T> class IndexedSet final : public script::Object
{
public:
    script::List<T>* m_List = nullptr;
    script::Dictionary<T, int32_t>* m_Dictionary = nullptr;

    static IndexedSet* New()
    {
        auto* set = static_cast<IndexedSet*>(script::ObjectNewOrRaise(ScriptInflatedClass()));
        set->m_List = script::List<T>::New();
        set->m_Dictionary = script::Dictionary<T, int32_t>::New();
        return set;
    }

    // The dictionary's duplicate-key error when present.
    void Add(T item)
    {
        m_Dictionary->Add(item, m_List->get_Count());
        m_List->Add(item);
    }
    bool AddUnique(T item)
    {
        if (m_Dictionary->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t index = -1;
        if (!m_Dictionary->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        T item = m_List->get_Item(index); // the index error before any change
        m_Dictionary->Remove(item);
        const int32_t last = m_List->get_Count() - 1;
        if (index == last)
        {
            m_List->RemoveAt(last);
            return;
        }
        T moved = m_List->get_Item(last);
        m_List->set_Item(index, moved);
        m_Dictionary->set_Item(moved, index);
        m_List->RemoveAt(last);
    }
    int32_t IndexOf(T item)
    {
        int32_t index = -1;
        return m_Dictionary->TryGetValue(item, index) ? index : -1;
    }
    bool Contains(T item) { return m_Dictionary->ContainsKey(item); }
    T get_Item(int32_t index) { return m_List->get_Item(index); }
    // An item present at another position would stand twice: that raises
    // the duplicate-key error and changes nothing.
    void set_Item(int32_t index, T item)
    {
        T old = m_List->get_Item(index);
        const int32_t at = IndexOf(item);
        if (at == index)
            return;
        if (at >= 0)
            script::RaiseArgument("An item with the same key has already been added.", nullptr);
        m_Dictionary->Remove(old);
        m_List->set_Item(index, item);
        m_Dictionary->Add(item, index);
    }
    void Clear()
    {
        m_List->Clear();
        m_Dictionary->Clear();
    }
    void CopyTo(script::ArrayOf<T> array, int32_t start)
    {
        const int32_t n = m_List->get_Count();
        if (array.Get() == nullptr)
            script::RaiseArgumentNull("array");
        if (start < 0 || start > array.Length() - n)
            script::RaiseArgument("Destination array was not long enough.", "arrayIndex");
        for (int32_t i = 0; i < n; ++i)
            array[start + i] = m_List->get_Item(i);
    }
    int32_t get_Count() const { return m_List->get_Count(); }
    bool get_IsReadOnly() const { return false; }
    void Insert(int32_t, T) { RaiseIndexedSetInsert(); }
    script::Object* GetEnumerator() { RaiseIndexedSetEnumeration(); }

    // A removed element's successor (the former last one) is examined at the
    // same position next.
    template <class Predicate> void RemoveAll(Predicate match)
    {
        int32_t i = 0;
        while (i < m_List->get_Count())
        {
            T item = m_List->get_Item(i);
            if (match(item))
                Remove(item);
            else
                ++i;
        }
    }
    // Unstable; every element is mapped to its new position afterwards.
    template <class Comparison> void Sort(Comparison comparison)
    {
        m_List->Sort(comparison);
        for (int32_t i = 0; i < m_List->get_Count(); ++i)
            m_Dictionary->set_Item(m_List->get_Item(i), i);
    }

    static script::Class* ScriptInflatedClass()
    {
        // Looked up each time: the runtime forgets its classes when it stops.
        script::Class* arguments[] = {script::detail::ClassOfValue<T>()};
        script::detail::ErasedInflateDesc d{sizeof(IndexedSet), script::detail::FactoryFor<IndexedSet>(),
                                            script::detail::CorlibPrimitive(script::kTypeObject), &Members};
        return script::detail::InflateErased(IndexedSetDefinition(), arguments, 1, d);
    }

private:
    static void Members(script::ClassBuilder& b)
    {
        b.Field("m_List", &IndexedSet::m_List, script::kFieldPrivate | script::kFieldInitOnly)
            .Field("m_Dictionary", &IndexedSet::m_Dictionary, script::kFieldPrivate | script::kFieldInitOnly)
            .Method("Add", &IndexedSet::Add)
            .Method("AddUnique", &IndexedSet::AddUnique)
            .Method("Remove", &IndexedSet::Remove)
            .Method("RemoveAt", &IndexedSet::RemoveAt)
            .Method("IndexOf", &IndexedSet::IndexOf)
            .Method("Contains", &IndexedSet::Contains)
            .Method("Clear", &IndexedSet::Clear)
            .Method("Insert", &IndexedSet::Insert)
            .Property("Count", &IndexedSet::get_Count)
            .Property("IsReadOnly", &IndexedSet::get_IsReadOnly)
            .Property("Item", &IndexedSet::get_Item, &IndexedSet::set_Item);
    }
};
} // namespace ZazavEngine::UI::Collections
