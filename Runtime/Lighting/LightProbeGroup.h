#pragma once

// LightProbeGroup: marks where probes were placed when lighting was baked
// (persistent type id 220). At run time it only keeps every enabled group in
// one process-wide list, the most recently enabled first.

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class LightProbeGroup;

struct LightProbeGroupNode
{
    LightProbeGroupNode* prev = nullptr;
    LightProbeGroupNode* next = nullptr;
    LightProbeGroup* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

class LightProbeGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(LightProbeGroup)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightProbeGroup() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

    void AddToManager() override;
    void RemoveFromManager() override;
    bool IsInList() const { return m_Node.IsLinked(); }

private:
    LightProbeGroupNode m_Node;
};

// The enabled groups, the most recently enabled first.
template <class F>
void ForEachLightProbeGroup(F f);
LightProbeGroupNode& GetLightProbeGroupList();

template <class F>
void ForEachLightProbeGroup(F f)
{
    LightProbeGroupNode& head = GetLightProbeGroupList();
    for (LightProbeGroupNode* n = head.next; n != &head; n = n->next)
        f(*n->owner);
}
