/*
 * Maintains two-way links between lists and nodes, where each side stores the other's address and
 * the index of the matching slot. Whenever a link changes slot, its partner's otherIndex must be
 * updated, or a later ForgetLink would hit the wrong slot. While m_Walking is above zero, removal
 * leaves slots empty for Compact to close.
 */
#include "Runtime/Utilities/UserList.h"

void UserListBase::Connect(UserListBase& a, int32_t ia, UserListBase& b, int32_t ib)
{
    *a.LinkAt(ia) = {&b, ib};
    *b.LinkAt(ib) = {&a, ia};
}

void UserListNode::Clear()
{
    if (m_Link.other == nullptr)
        return;
    m_Link.other->ForgetLink(m_Link.otherIndex);
    m_Link = {nullptr, -1};
}

// A node has a single link, so the index is not needed.
void UserListNode::ForgetLink(int32_t)
{
    m_Link = {nullptr, -1};
}

UserListBase::Link* UserList::LinkAt(int32_t index)
{
    return index >= 0 && size_t(index) < m_Links.size() ? &m_Links[size_t(index)] : nullptr;
}

void UserList::AddUser(UserListNode& node)
{
    // Detaches the node from its former list before a slot is added; if that is this same list,
    // the removal may move or drop slots.
    node.Clear();
    m_Links.push_back({nullptr, -1});
    Connect(*this, int32_t(m_Links.size() - 1), node, 0);
}

void UserList::AddUser(UserList& other)
{
    // Both slots must exist before Connect, because LinkAt returns null for an index out of range.
    m_Links.push_back({nullptr, -1});
    other.m_Links.push_back({nullptr, -1});
    Connect(*this, int32_t(m_Links.size() - 1), other, int32_t(other.m_Links.size() - 1));
}

// The other side dropped the link at `index`: outside a walk the last link
// moves into the hole; inside one the slot is only emptied, so the walk
// neither misses nor repeats a link, and Compact closes the holes after.
void UserList::ForgetLink(int32_t index)
{
    size_t i = size_t(index);
    if (m_Walking > 0)
    {
        m_Links[i].other = nullptr;
        ++m_Removed;
        return;
    }
    size_t last = m_Links.size() - 1;
    if (i != last)
    {
        // With four links, dropping slot 1 moves link 3 there and sets its partner's otherIndex to
        // 1.
        m_Links[i] = m_Links[last];
        if (m_Links[i].other != nullptr)
            m_Links[i].other->LinkAt(m_Links[i].otherIndex)->otherIndex = int32_t(i);
    }
    m_Links.pop_back();
}

void UserList::Compact()
{
    if (m_Removed == 0)
        return;
    // Slides the remaining links down in order: with slot 1 of 0 to 3 empty, links 2 and 3 move to
    // 1 and 2.
    size_t out = 0;
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        if (m_Links[i].other == nullptr)
            continue;
        if (out != i)
        {
            m_Links[out] = m_Links[i];
            m_Links[out].other->LinkAt(m_Links[out].otherIndex)->otherIndex = int32_t(out);
        }
        ++out;
    }
    m_Links.resize_uninitialized(out);
    m_Removed = 0;
}

void UserList::Clear()
{
    for (size_t i = m_Links.size(); i-- > 0;)
    {
        // Read afresh on each pass, since the other side may fill its own hole and update an
        // otherIndex stored in this list.
        Link link = m_Links[i];
        if (link.other != nullptr)
        {
            // Emptied first, so this slot no longer refers to the partner while that side drops
            // its link.
            m_Links[i].other = nullptr;
            link.other->ForgetLink(link.otherIndex);
        }
    }
    if (m_Walking > 0)
    {
        // The slots stay so a walk's indexes remain in range; all of them are now holes for
        // Compact.
        m_Removed = int32_t(m_Links.size());
        return;
    }
    m_Links.clear();
    m_Removed = 0;
}

bool UserList::HasUser(const Object* owner) const
{
    // Empty slots are skipped, as a removal during a walk can leave them behind.
    for (size_t i = 0; i < m_Links.size(); ++i)
        if (m_Links[i].other != nullptr && m_Links[i].other->GetOwner() == owner)
            return true;
    return false;
}
