#pragma once

// The occlusion module: the one interface through which the engine reaches
// the occlusion kit (platform/occlusion). It loads tomes from baked bytes,
// makes visibility results and gate states, runs the kit's queries for the
// culling jobs and the loops around them (list compaction, merging several
// cameras' results, portal states from the scenes' portals). The module
// holds no state of its own; the culling operations may run on job threads
// and only read the tome.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Renderers/SceneCulling.h"

namespace occlusion_kit
{
struct OcclusionBuffer;
}

// A loaded tome (the kit's object).
struct UmbraTome;

// A camera's visibility: the visible static objects, the visible items of
// the kit's second index space, and the occlusion buffer boxes are tested
// against.
struct UmbraVisibility
{
    IndexList objects;
    IndexList second;
    occlusion_kit::OcclusionBuffer* buffer = nullptr;
};

class IUmbra
{
public:
    virtual ~IUmbra() = default;
    virtual UmbraTome* LoadTome(const void* data, size_t size) = 0;
    virtual void UnloadTome(UmbraTome* tome) = 0;
    virtual int32_t GetTomeSize(const UmbraTome* tome) = 0;
    virtual const void* GetTomeData(const UmbraTome* tome) = 0;
    virtual int32_t GetStaticObjectCount(const UmbraTome* tome) = 0;
    virtual uint32_t GetStaticObjectUserID(const UmbraTome* tome, int index) = 0;
    virtual int32_t GetPortalCount(const UmbraTome* tome) = 0;
    virtual void* CreateShadowCasterBuffer() = 0;
    virtual void DestroyShadowCasterBuffer(void* buffer) = 0;
    virtual occlusion_kit::OcclusionBuffer* GetOcclusionBuffer(UmbraVisibility* visibility) = 0;
    virtual UmbraVisibility* CreateVisibility(const UmbraTome* tome, int32_t* objectBuffer, MemLabelIdentifier label) = 0;
    virtual void DestroyVisibility(UmbraVisibility* visibility, bool freeObjectBuffer, MemLabelIdentifier label) = 0;
    virtual void SetPortalState(const UmbraTome* tome, uint8_t* gates, int portalIndex, bool open) = 0;
    virtual uint8_t* CreateGateStates(const UmbraTome* tome) = 0;
    virtual void DestroyGateStates(uint8_t* gates) = 0;
    // Narrows list (indices into `bounds`, each x, y, z, extent) to the
    // objects visible in the visibility's buffer: those whose flag byte has
    // `flagBit` first (kept only when the kit's object query also sees
    // them), then the others, each group in list order.
    virtual void CullObjects(const UmbraVisibility* visibility, const float* bounds, const uint8_t* flags,
                             uint8_t flagBit, IndexList& list) = 0;
    // Visible indices of [start, start + count) of list `listIndex` into out.
    virtual int CullSceneNodes(const SceneCullingParameters& p, const UmbraVisibility& visibility, int listIndex,
                               int start, int count, IndexList& out) = 0;
    virtual void CombineVisibility(UmbraVisibility& combined, const UmbraTome* tome, UmbraVisibility* const* results,
                                   int count) = 0;
    // True when the kit could not place the camera (occlusion must be off).
    virtual bool QueryPortalVisibility(UmbraVisibility& visibility, const SceneCullingParameters& p, int flags) = 0;
    virtual void QueryShadowCasters(void* buffer, const UmbraVisibility& visibility, const SceneCullingParameters& p,
                                    const Vector3f& lightDirection, const Plane* planes, int planeCount) = 0;
    virtual void FilterVisibleIndices(const AABB* bounds, const occlusion_kit::OcclusionBuffer& buffer,
                                      IndexList& list) = 0;
    virtual void MarkVisible(const float* spheres, const occlusion_kit::OcclusionBuffer& buffer, int first, int end,
                             uint8_t* flags, uint8_t bit, bool clear) = 0;
};

// The module's slot; null before the module's start-up and after its clean-up.
IUmbra* GetIUmbra();
void CreateUmbraModule();
void DestroyUmbraModule();
