// How canvas batches reach the screen: overlay canvases drawn over each
// display after its cameras, camera and world canvases handed to cameras as
// one-frame batch renderers, and the hierarchy bounds those renderers cull
// with. The frame-flow steps of the manager that lead up to it (fitting,
// camera placement, the scripts' rebuild, the per-canvas update) are here
// too, in the order the frame runs them.
//
// Sections: the draw-group walk; hierarchy bounds; overlay drawing; emission
// to cameras; the manager's frame steps.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGeometry.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
namespace
{
// ---- the draw-group walk ----

// Walks a canvas's draw groups in order with a cursor on its child list: a
// nested-canvas group stands for the next child, whose own groups are walked
// in its place; without groups, every child in turn. An explicit stack, so
// a deep nesting cannot overflow the thread's stack. `enter` runs as each
// canvas is reached (the join with its jobs), `visit` for every group that
// draws.
template <class Enter, class Visit> void WalkDrawGroups(Canvas& root, Enter enter, Visit visit)
{
    // Both cursors are the next index to take, one into the canvas's groups and one into its
    // children. With groups A, nested, B and a child whose group is C, the visits run A, C, B.
    struct Frame
    {
        Canvas* canvas;
        size_t group;
        size_t child;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    stack.reserve(16);
    enter(root);
    stack.push_back({&root, 0, 0});
    while (!stack.empty())
    {
        // A reference into the stack, which push_back may move: the cursors are advanced before
        // the push and top is not touched after it.
        Frame& top = stack.back();
        Canvas& canvas = *top.canvas;
        const CanvasBatchData& data = canvas.GetBatchData();
        const std::vector<Canvas*>& children = canvas.GetChildCanvases();
        Canvas* next = nullptr;
        if (!data.groups.empty())
        {
            // Done when the groups are used up; children without a nested group to stand for them
            // are not reached on this path.
            if (top.group >= data.groups.size())
            {
                stack.pop_back();
                continue;
            }
            const CanvasDrawGroup& group = data.groups[top.group++];
            if (group.nestedCanvas != 0 && top.child < children.size())
                next = children[top.child++];
            else
            {
                visit(canvas, group);
                continue;
            }
        }
        else
        {
            if (top.child >= children.size())
            {
                stack.pop_back();
                continue;
            }
            next = children[top.child++];
        }
        // The join comes before the push, because the next turn already reads this canvas's
        // groups.
        enter(*next);
        stack.push_back({next, 0, 0});
    }
}

FastPropertyName& ZTestModeName()
{
    static FastPropertyName name;
    if (!name.IsValid())
        name.Init("zazav_GUIZTestMode");
    return name;
}

// The value lives in the global pass context and stays there until it is set again, so the overlay
// pass and both camera paths each set their own first. Without a context nothing happens.
void SetZTestMode(float mode)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
        context->properties.SetFloat(ZTestModeName().index, mode);
}

void (*g_WillRenderScript)() = nullptr;

// Null if the id gives no object or one of another type; callers must check.
Camera* CameraOf(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<Camera>() ? static_cast<Camera*>(o) : nullptr;
}

Transform* TransformOf(Canvas& canvas)
{
    GameObject* go = canvas.GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}
} // namespace

// ---- hierarchy bounds ----

const float* Canvas::GetHierarchyBounds()
{
    // A clean canvas answers from its own array without looking at its children, so a change
    // further down has to mark the ancestors dirty as well.
    if (!m_BoundsDirty)
        return m_HierarchyBounds;
    // Post-order over the dirty canvases with an explicit stack: a parent's
    // bounds merge its children's, which are settled first.
    struct Frame
    {
        Canvas* canvas;
        size_t next;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    stack.reserve(16);
    stack.push_back({this, 0});
    // Each canvas starts from its own batch bounds and is only widened after that, so its jobs
    // must be complete. Inverted infinite bounds, the empty form, merge as nothing: min(INFINITY,
    // 3) is 3 and max(-INFINITY, 7) is 7.
    for (int i = 0; i < 6; ++i)
        m_HierarchyBounds[i] = m_BatchData.bounds[i];
    while (!stack.empty())
    {
        Frame& top = stack.back();
        Canvas& c = *top.canvas;
        if (top.next < c.m_ChildCanvases.size())
        {
            // The index moves on before the push, so a dirty child is not met twice: it is merged
            // when its own frame is popped, a clean one right here.
            Canvas* child = c.m_ChildCanvases[top.next++];
            if (child->m_BoundsDirty)
            {
                for (int i = 0; i < 6; ++i)
                    child->m_HierarchyBounds[i] = child->m_BatchData.bounds[i];
                stack.push_back({child, 0});
                continue;
            }
            for (int i = 0; i < 3; ++i)
            {
                c.m_HierarchyBounds[i] = std::min(c.m_HierarchyBounds[i], child->m_HierarchyBounds[i]);
                c.m_HierarchyBounds[i + 3] = std::max(c.m_HierarchyBounds[i + 3], child->m_HierarchyBounds[i + 3]);
            }
            continue;
        }
        // Cleared only here, when all children are merged in, so that a parent can take the bounds
        // as final.
        c.m_BoundsDirty = false;
        stack.pop_back();
        // Settled: merge into the parent that is waiting for it.
        if (!stack.empty())
        {
            Canvas& parent = *stack.back().canvas;
            for (int i = 0; i < 3; ++i)
            {
                parent.m_HierarchyBounds[i] = std::min(parent.m_HierarchyBounds[i], c.m_HierarchyBounds[i]);
                parent.m_HierarchyBounds[i + 3] =
                    std::max(parent.m_HierarchyBounds[i + 3], c.m_HierarchyBounds[i + 3]);
            }
        }
    }
    return m_HierarchyBounds;
}

// ---- overlay drawing ----

void Canvas::CompleteBatchJobs()
{
    CompleteCanvasBatchJobs(m_BatchData);
}

void Canvas::GetScreenSize(int display, float& width, float& height)
{
    GetCanvasScreenSize(display, width, height);
}

// The projection carries the whole way from root canvas space to clip space, so view and world
// stay identity. On a 1920 by 1080 display a world x of 0, 960 and 1920 lands at -1, 0 and 1.
// Nested canvases go through the root's transform too.
void Canvas::SetOverlayMatrices()
{
    float w = 0, h = 0;
    GetScreenSize(GetTargetDisplay(), w, h);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, w, 0, h, -1000, 1000);
    Matrix4x4f rootToWorld;
    rootToWorld.SetIdentity();
    if (Transform* t = TransformOf(GetRootCanvas()))
        t->GetLocalToWorldMatrix(rootToWorld);
    MultiplyMatrices4x4(ortho, rootToWorld, m_OverlayProjection);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(m_OverlayProjection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

// Draws pass by pass: with two passes and three batches, all three batches go out under the first
// pass, then again under the second, six draws in all.
void Canvas::DrawGroup(const CanvasDrawGroup& group)
{
    Object* o = DereferenceInstanceID(group.materialID);
    Material* material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
    // The id may give no material, and MakeWritable leaves a buffer null when there is no device;
    // the group is then left out.
    if (material == nullptr || m_BatchData.vertexBuffer == nullptr || m_BatchData.indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream;
    stream.buffer = m_BatchData.vertexBuffer->buffer;
    stream.stride = kCanvasVertexStride;
    ShaderPassContext& context = GetDefaultPassContext();
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        if (material->SetPass(pass, context) == nullptr)
            continue;
        for (int32_t b = group.firstBatch; b < group.firstBatch + group.batchCount; ++b)
        {
            const CanvasBatch& batch = m_BatchData.batches[size_t(b)];
            // Set after SetPass and just before its draw, since each batch may bring its own
            // textures and clipping.
            if (batch.sheet != nullptr)
                device.SetShaderPropertiesCopied(*batch.sheet);
            device.DrawBuffers(m_BatchData.indexBuffer->buffer, &stream, 1, &batch.range, 1,
                               m_BatchData.vertexDeclaration);
            ++GetCanvasDrawCounters().overlayDraws;
        }
    }
}

// Each canvas's jobs are joined only when the walk reaches it, so drawing can start on the first
// one while later ones still run.
void Canvas::DrawOverlay()
{
    ++GetCanvasDrawCounters().overlayCanvases;
    WalkDrawGroups(
        *this, [](Canvas& c) { c.CompleteBatchJobs(); },
        [](Canvas& c, const CanvasDrawGroup& group)
        {
            c.SetOverlayMatrices();
            c.DrawGroup(group);
        });
}

// ---- emission to cameras ----

uint32_t Canvas::GetSortingKey() const
{
    // Unsigned comparison of the key must follow the signed values: flipping the top bit puts
    // negative layers below positive ones, and adding 0x8000 does the same for the order. Layer 0
    // with order 0 gives 0x80008000, layer -1 with order 5 gives 0x7FFF8005 and sorts below it.
    const Canvas& s = GetSortingCanvas();
    TagManager* tags = GetTagManagerIfExists();
    const int32_t v = tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(s.m_SortingLayerID)) : 0;
    return ((uint32_t(v) << 16) ^ 0x80000000u) | ((uint32_t(int32_t(s.m_SortingOrder) + 0x8000)) & 0xFFFFu);
}

// Makes one renderer for the group, with its batches as draws. Every group of a canvas gets the
// same bounds, those of the canvas and its nested canvases, not the group's own.
void Canvas::EmitGroupRenderer(const CanvasDrawGroup& group, const Matrix4x4f& m, int layer, Camera& camera,
                               int counter)
{
    const float* b = GetHierarchyBounds();
    // Tested before the centre is computed: INFINITY plus -INFINITY would give NaN.
    if ((b[0] == INFINITY && b[1] == INFINITY && b[2] == INFINITY) ||
        (b[3] == -INFINITY && b[4] == -INFINITY && b[5] == -INFINITY))
        return;
    const Vector3f lo(b[0], b[1], b[2]), hi(b[3], b[4], b[5]);
    const AABB bounds((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    CanvasBatchIntermediateRenderer* r = CanvasBatchIntermediateRenderer::CreateUnlisted(
        &m_Users, m_BatchData.vertexBuffer, m_BatchData.vertexDeclaration, int(kCanvasVertexStride),
        m_BatchData.indexBuffer, m, counter, bounds, group.materialID, uint64_t(uint32_t(layer)), 0);
    if (r == nullptr)
        return;
    r->SetSortingKey(GetSortingKey());
    for (int32_t i = group.firstBatch; i < group.firstBatch + group.batchCount; ++i)
        r->AddDraw(m_BatchData.batches[size_t(i)].range, m_BatchData.batches[size_t(i)].sheet);
    // Handed over last, with sorting key and draws already in place.
    camera.AddIntermediateRenderer(r);
    ++GetCanvasDrawCounters().cameraRenderers;
}

// The join comes before the check, so the jobs are finished even when an inactive camera is
// skipped. Only the list loop asks for an active camera; a direct call draws into the one it
// names.
void Canvas::EmitGroupsForCamera(Camera& camera, int& counter, bool fromLoop)
{
    CompleteBatchJobs();
    if (fromLoop && !camera.IsActiveAndEnabled())
        return;
    Matrix4x4f m;
    m.SetIdentity();
    if (Transform* t = TransformOf(GetRootCanvas()))
        t->GetLocalToWorldMatrix(m);
    WalkDrawGroups(
        *this, [](Canvas& c) { c.CompleteBatchJobs(); },
        [&](Canvas& c, const CanvasDrawGroup& group)
        {
            GameObject* go = c.GetGameObjectPtr();
            const int layer = go != nullptr ? int(go->GetLayer()) : 0;
            // Moves on even if no renderer comes of the group, so the numbers may have gaps but
            // keep the walk's order.
            ++counter;
            c.EmitGroupRenderer(group, m, layer, camera, counter);
        });
}

CanvasDrawCounters& GetCanvasDrawCounters()
{
    static CanvasDrawCounters counters;
    return counters;
}

// ---- the manager's frame steps ----

void SetWillRenderCanvasesScript(void (*send)())
{
    g_WillRenderScript = send;
}

void CanvasManager::UpdateRectTransforms()
{
    for (size_t i = 0; i < m_TopLevel.size(); ++i)
        m_TopLevel[i]->UpdateCanvasRectTransform(false);
}

void CanvasManager::PlaceCameraCanvases()
{
    for (size_t i = 0; i < m_TopLevel.size(); ++i)
    {
        Canvas& c = *m_TopLevel[i];
        if (c.GetRenderMode() != kScreenSpaceCamera)
            continue;
        // Zero means nothing changed, and the transform is then not marked.
        const int bits = c.PlaceInFrontOfCamera();
        if (bits != 0)
            if (Transform* t = TransformOf(c))
                t->MarkChanged(bits);
    }
}

void CanvasManager::WillRenderCanvases()
{
    // The scripts rebuild their graphics and layouts first; an exception is
    // logged by the invocation and the frame goes on.
    if (g_WillRenderScript != nullptr)
        g_WillRenderScript();
    // After the scripts, so that what they changed is in this frame's update.
    UpdateCanvases();
}

void CanvasManager::DrawOverlayCanvases(int display)
{
    if (!IsGfxDevicePresent())
        return;
    float w = 0, h = 0;
    Canvas::GetScreenSize(display, w, h);
    RectInt viewport;
    // Rounded to the nearest pixel: 1079.6 + 0.5 floors to 1080.
    viewport.width = int32_t(std::floor(w + 0.5f));
    viewport.height = int32_t(std::floor(h + 0.5f));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(viewport);
    // The shaders' screen parameters follow the overlay's viewport.
    int screenParams = -1;
    if (FindBuiltinVectorParam("_ScreenParams", screenParams) && viewport.width > 0 && viewport.height > 0)
    {
        // The size is positive here, so the divisions hold: 1920 by 1080 gives (1920, 1080,
        // 1.00052, 1.00093).
        const float vw = float(viewport.width), vh = float(viewport.height);
        device.GetBuiltinValues().vectors[screenParams] = Vector4f(vw, vh, 1 + 1 / vw, 1 + 1 / vh);
    }
    SetZTestMode(8);
    // Targets past the displays there are draw in no pass.
    for (size_t i = 0; i < m_TopLevel.size(); ++i)
    {
        // List order is draw order, so a later canvas goes over an earlier one.
        Canvas& c = *m_TopLevel[i];
        if (c.GetTargetDisplay() == display && c.GetRenderMode() == kScreenSpaceOverlay)
            c.DrawOverlay();
    }
}

void CanvasManager::EmitCanvasesForCameraLists(bool offscreen)
{
    SetZTestMode(4);
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    const std::list<int32_t>& cameras = offscreen ? manager->GetOffscreenCameraIDs() : manager->GetOnscreenCameraIDs();
    // One counter for the whole call: a world canvas with three groups and two active cameras
    // takes 1 to 3 for the first camera and 4 to 6 for the second.
    int counter = 0;
    for (size_t i = 0; i < m_TopLevel.size(); ++i)
    {
        Canvas& c = *m_TopLevel[i];
        const int32_t mode = c.GetRenderMode();
        if (mode != kScreenSpaceCamera && mode != kWorldSpace)
            continue;
        for (int32_t id : cameras)
        {
            Camera* camera = CameraOf(id);
            // A world canvas goes to every camera in the list, a camera canvas only to its own.
            if (camera != nullptr && (mode == kWorldSpace || c.GetWorldCamera() == camera))
                c.EmitGroupsForCamera(*camera, counter, true);
        }
    }
}

void CanvasManager::EmitCanvasesForCamera(Camera& camera)
{
    SetZTestMode(4);
    int counter = 0;
    for (size_t i = 0; i < m_TopLevel.size(); ++i)
    {
        Canvas& c = *m_TopLevel[i];
        const int32_t mode = c.GetRenderMode();
        if (mode == kWorldSpace || (mode == kScreenSpaceCamera && c.GetWorldCamera() == &camera))
            c.EmitGroupsForCamera(camera, counter, false);
    }
}
} // namespace UI
