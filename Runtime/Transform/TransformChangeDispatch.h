#pragma once

// TransformChangeDispatch: up to 32 systems that want to know which
// transforms changed. Each system owns one bit of every node's `changed` and
// `interested` words; storages with changes for a queuing system are queued
// for that system to read. The managed `hasChanged` is one such system.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

struct HierarchyStorage;

enum TransformChangeKind
{
    kChangePosition = 0,
    kChangeRotation = 1,
    kChangeScale = 2,
    kChangeCopied = 3,
    kChangeChildren = 4,
    kChangeCachedOnly = 5,
    kChangeKindCount = 6,
};

// "OnTransformChanged" flags.
enum TransformChangedFlags
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    kChangedThroughParent = 0x10,
    kParentChanged = 0x40,
    kChangedFromLoad = 0x80,
    kSiblingOrderChanged = 0x100,
};

class TransformChangeDispatch
{
public:
    TransformChangeDispatch();
    ~TransformChangeDispatch();

    // Bit k of kinds: interest in change kind k. -1 when all 32 ids are taken.
    int32_t RegisterSystem(uint32_t kinds);
    void QueueStorage(HierarchyStorage* storage);
    void RemoveFromQueue(HierarchyStorage* storage);
    uint32_t GetInterest(int kind) const { return m_InterestByKind[kind]; }
    void SetNonQueuingSystems(uint32_t mask) { m_NonQueuingSystems = mask; }
    const dynamic_array<HierarchyStorage*>& GetQueuedStorages() const { return m_QueuedStorages; }

private:
    dynamic_array<HierarchyStorage*> m_QueuedStorages;
    uint32_t m_InterestByKind[kChangeKindCount];
    uint32_t m_RegisteredSystems;
    uint32_t m_NonQueuingSystems;
};

// Null outside the Transform class's lifetime.
TransformChangeDispatch* GetTransformChangeDispatch();
void CreateTransformChangeDispatch();
void DestroyTransformChangeDispatch();
// The bit of the hasChanged system (0 before it is registered).
uint32_t GetHasChangedMask();
// The dispatch's current mask of a kind (0 without a dispatch).
uint32_t GetTransformInterest(int kind);
