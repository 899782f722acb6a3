/*
 * Keeps the enabled groups in a circular, doubly linked list threaded through a node inside each
 * group, so adding and removing allocate nothing. The sentinel head points to itself while the
 * list is empty. AddToManager inserts right after the head; RemoveFromManager and the destructor
 * both unlink.
 */
#include "Runtime/Lighting/LightProbeGroup.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
struct GroupListHead
{
    LightProbeGroupNode head;
    GroupListHead() { head.prev = head.next = &head; }
    ~GroupListHead()
    {
        // Detaches groups that outlive the list, so that their own Unlink later returns early.
        while (head.next != &head)
        {
            LightProbeGroupNode* n = head.next;
            head.next = n->next;
            n->prev = n->next = nullptr;
        }
    }
};
GroupListHead g_Groups;

void Unlink(LightProbeGroupNode& n)
{
    if (!n.IsLinked())
        return;
    n.prev->next = n.next;
    n.next->prev = n.prev;
    n.prev = n.next = nullptr;
}
} // namespace

LightProbeGroupNode& GetLightProbeGroupList()
{
    return g_Groups.head;
}

LightProbeGroup::LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Node.owner = this;
}

LightProbeGroup::~LightProbeGroup()
{
    Unlink(m_Node);
}

IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

void LightProbeGroup::AddToManager()
{
    LightProbeGroupNode& head = g_Groups.head;
    if (&m_Node == &head)
        return;
    // Makes a repeated add move the group to the front; relinking a linked node would break the
    // ring.
    Unlink(m_Node);
    m_Node.prev = &head;
    m_Node.next = head.next;
    head.next->prev = &m_Node;
    head.next = &m_Node;
}

void LightProbeGroup::RemoveFromManager()
{
    Unlink(m_Node);
}

void LightProbeGroup::RegisterClass()
{
    RegisterObjectClass<LightProbeGroup, Behaviour>("LightProbeGroup", "", 220, false, false);
}
