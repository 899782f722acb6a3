#pragma once

#include <cstddef>

// Intrusive doubly linked lists of the sound layer. A node sits in at most
// one list; linking it elsewhere first unlinks it. Lists are circular around
// a sentinel, so unlinking needs only the node itself. Walks take the next
// node before handling the current one, so the current one may leave.

template <class T>
class SoundList;

template <class T>
class SoundListNode
{
public:
    explicit SoundListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~SoundListNode() { Unlink(); }
    SoundListNode(const SoundListNode&) = delete;
    SoundListNode& operator=(const SoundListNode&) = delete;

    bool IsLinked() const { return m_Next != nullptr; }
    void Unlink()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    T* GetOwner() const { return m_Owner; }
    SoundListNode* GetNext() const { return m_Next; }

private:
    friend class SoundList<T>;
    SoundListNode* m_Prev = nullptr;
    SoundListNode* m_Next = nullptr;
    T* m_Owner;
};

template <class T>
class SoundList
{
public:
    using Node = SoundListNode<T>;
    SoundList() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~SoundList() { Clear(); }
    SoundList(const SoundList&) = delete;
    SoundList& operator=(const SoundList&) = delete;

    bool Empty() const { return m_Root.m_Next == &m_Root; }
    size_t Size() const
    {
        size_t n = 0;
        for (const Node* i = m_Root.m_Next; i != &m_Root; i = i->m_Next)
            ++n;
        return n;
    }
    void PushBack(Node& node)
    {
        node.Unlink();
        node.m_Prev = m_Root.m_Prev;
        node.m_Next = &m_Root;
        m_Root.m_Prev->m_Next = &node;
        m_Root.m_Prev = &node;
    }
    T* Front() const { return Empty() ? nullptr : m_Root.m_Next->m_Owner; }
    T* Back() const { return Empty() ? nullptr : m_Root.m_Prev->m_Owner; }
    bool Contains(const Node& node) const
    {
        for (const Node* i = m_Root.m_Next; i != &m_Root; i = i->m_Next)
            if (i == &node)
                return true;
        return false;
    }
    // Unlinks every node without touching the owners.
    void Clear()
    {
        while (!Empty())
            m_Root.m_Next->Unlink();
    }
    // Calls f(owner) for each element; f may unlink the current one.
    template <class F>
    void ForEach(F&& f)
    {
        for (Node* i = m_Root.m_Next; i != &m_Root;)
        {
            Node* next = i->m_Next;
            f(i->m_Owner);
            i = next;
        }
    }

private:
    Node m_Root;
};
