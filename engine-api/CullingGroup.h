#pragma once

// ZazavEngine.CullingGroup: a script's handle on a native culling group (its
// first field is the group's address) with the state-changed delegate the
// engine's culling reports through. The engine calls SendEvents with the
// events of one group after a camera culls. A group must be disposed on the
// main thread; the finalizer of one that was not reports it and frees it.

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// One sphere's change: its index, the state before and the state now (bit 7
// visible, bits 0-6 the distance band). 8 bytes, as the engine writes them.
struct CullingGroupEvent
{
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
    uint8_t m_Padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8);

class CullingGroup;
#define ZZ_CULLING_GROUP_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_Dispose, "ZazavEngine.CullingGroup::Dispose()", void(CullingGroup*))                                       \
    ICALL(s_FinalizerFailure, "ZazavEngine.CullingGroup::FinalizerFailure()", void(CullingGroup*))

class CullingGroup : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_CULLING_GROUP_INTERNAL_CALLS)
    ~CullingGroup() override { engine_api::FinalizeFromCollector(*this); }

    script::Delegate* m_OnStateChanged = nullptr;

    void Dispose() { s_Dispose(this); }
    void Finalize()
    {
        engine_api::RunHandleFinalizer(
            [&]
            {
                if (m_Ptr != nullptr)
                    s_FinalizerFailure(this);
            },
            [] {});
    }
    script::Delegate* get_onStateChanged() { return m_OnStateChanged; }
    void set_onStateChanged(script::Delegate* value) { m_OnStateChanged = value; }

    // Called by the engine: each event of the array, in order, to the delegate.
    static void SendEvents(CullingGroup* group, void* events, int32_t count);
};

void RegisterCullingGroupEvent(script::ImageBuilder& image);
void RegisterCullingGroup(script::ImageBuilder& image);
} // namespace ZazavEngine
