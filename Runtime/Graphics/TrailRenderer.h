#pragma once

// TrailRenderer (persistent type id 96, renderer type 5) leaves a ribbon
// behind its moving game object. Once per frame it records the object's
// world position when it has moved far enough, drops points older than
// m_Time and widens its world bounds; a camera's geometry jobs turn the
// points into a strip with the line builder (LineRenderer.h). It can destroy
// its game object once the trail has faded away.
//
// The points live in a ring inside a reference-counted TrailPoints object
// the jobs hold while they build; the ring only grows, one slot at a time.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Utilities/TrailPoints.h"

class LineParameters;
struct RenderNodeChunkContext;
struct RenderNodeFillItem;

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef TrailRendererPoints TrailPoints;

    explicit TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TrailRenderer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void Reset() override;
    // The per-frame step; it keeps the renderer in the update list.
    void UpdateSceneRegistration() override;
    void UpdateTransformInfo() override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;

    // Expiry, recording and auto-destruction at the time manager's time
    // (the second form: at the given time).
    void Update();
    void UpdateAtTime(float now);
    void OnTransformChanged();

    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetWritableParameters();
    LineParameters* GetParametersObject() const { return m_Parameters; }
    TrailPoints* GetPointsObject() const { return m_Points; }
    int GetHead() const { return m_Head; }
    int GetTail() const { return m_Tail; }
    int GetCount() const { return m_Count; }
    bool HadTrail() const { return m_HadTrail; }
    bool HasMoved() const { return m_Moved; }
    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    // The strip's vertices: count + 1 points (the last one live).
    uint32_t GetVertexCount() const;

    static void PrepareGeometry(BaseRenderer** renderers, int count, void* camera, const Matrix4x4f& worldToCamera);
    static void MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);

private:
    bool FillTrailNode(RenderNode& node, PagedBuffer& pages);
    void AddPoint(const Vector3f& position, float now);

    bool m_Moved = false;
    bool m_HadTrail = false;
    TrailPoints* m_Points;
    int32_t m_Head = 0;
    int32_t m_Tail = 0;
    int32_t m_Count = 0;
    Vector3f m_BoundsMin;
    Vector3f m_BoundsMax;
    LineParameters* m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
    StripGeometry m_Strip;
};

void RegisterTrailRendererClasses();
