#pragma once

// Two-way links between an asset and the objects that use it. A UserList
// holds any number of links, a UserListNode at most one; each link is
// recorded on both sides, so either side can drop it, and destroying one side
// after RemoveAllLinks leaves nothing dangling on the other.
//
// Walking the users (ForEachOwner) goes from the last link to the first; a
// link removed during the walk is skipped and no link is visited twice, so a
// user may leave (or re-register) inside the callback. Main thread only.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

class Object;
struct MessageRecord;

class UserListBase
{
public:
    explicit UserListBase(Object* owner) : m_Owner(owner) {}
    UserListBase(const UserListBase&) = delete;
    UserListBase& operator=(const UserListBase&) = delete;

    Object* GetOwner() const { return m_Owner; }
    void SetOwner(Object* owner) { m_Owner = owner; }

    struct Link
    {
        UserListBase* other; // null once removed during a walk
        int32_t otherIndex;
    };

protected:
    // Slot `index` of this side now refers to `other`'s slot otherIndex.
    virtual Link* LinkAt(int32_t index) = 0;
    virtual void ForgetLink(int32_t index) = 0;
    static void Connect(UserListBase& a, int32_t ia, UserListBase& b, int32_t ib);
    friend class UserList;
    friend class UserListNode;

    Object* m_Owner;
    ~UserListBase() = default;
};

class UserListNode final : public UserListBase
{
public:
    explicit UserListNode(Object* owner) : UserListBase(owner) {}
    ~UserListNode() { Clear(); }

    bool IsConnected() const { return m_Link.other != nullptr; }
    // The owner of the list this node is linked into, or null.
    Object* GetTarget() const { return m_Link.other ? m_Link.other->GetOwner() : nullptr; }
    void Clear();

private:
    Link* LinkAt(int32_t index) override { return index == 0 ? &m_Link : nullptr; }
    void ForgetLink(int32_t index) override;

    Link m_Link{nullptr, -1};
    friend class UserList;
};

class UserList final : public UserListBase
{
public:
    explicit UserList(Object* owner) : UserListBase(owner) {}
    ~UserList() { Clear(); }

    // Links a node (dropping the node's previous link first).
    void AddUser(UserListNode& node);
    // Links two lists in both directions (the clip's users and a
    // controller's clip dependencies).
    void AddUser(UserList& other);
    void Reserve(size_t count) { m_Links.reserve(count); }
    // Removes every link, on both sides.
    void Clear();
    // Live links.
    size_t Size() const { return m_Links.size() - size_t(m_Removed); }
    bool HasUser(const Object* owner) const;

    // Sends a message with no data to every linked owner, last link first;
    // receivers may unlink themselves or others. Defined with the message
    // handler in Runtime/Objects (utilities sit beneath it).
    void SendMessage(const MessageRecord& message);

    // Calls f(owner) for every linked owner, last link first.
    template <class F>
    void ForEachOwner(F&& f)
    {
        ++m_Walking;
        for (size_t i = m_Links.size(); i-- > 0;)
        {
            if (i >= m_Links.size() || m_Links[i].other == nullptr)
                continue;
            f(m_Links[i].other->GetOwner());
        }
        if (--m_Walking == 0)
            Compact();
    }

private:
    Link* LinkAt(int32_t index) override;
    void ForgetLink(int32_t index) override;
    void Compact();

    dynamic_array<Link> m_Links{kMemDynamicArray};
    int32_t m_Walking = 0;
    int32_t m_Removed = 0;
};

// The names other code uses for these.
using ObjectLinkList = UserList;
using ObjectLinkNode = UserListNode;
using ObjectLink = UserListBase::Link;
