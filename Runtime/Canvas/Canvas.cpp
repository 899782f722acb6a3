#include "Runtime/Canvas/Canvas.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
IMPLEMENT_OBJECT_SERIALIZE(Canvas)

Canvas::Canvas(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Records.canvasMatrix.SetIdentity();
}

Canvas::~Canvas()
{
    // A canvas destroyed without clean-up must not stay listed anywhere.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveChildCanvas(*this);
    GetCanvasManager().RemoveCanvas(*this);
    for (Canvas* child : m_ChildCanvases)
        if (child->m_ParentCanvas == this)
            child->m_ParentCanvas = nullptr;
}

// ---- derived settings ----

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

const Canvas& Canvas::GetSortingCanvas() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetPixelPerfectCanvas() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return *c;
}

int32_t Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    // A camera canvas without a live camera draws as an overlay.
    if (root.m_RenderMode == kScreenSpaceCamera && static_cast<Camera*>(root.m_Camera) == nullptr)
        return kScreenSpaceOverlay;
    return root.m_RenderMode;
}

Camera* Canvas::GetWorldCamera() const
{
    return GetRootCanvas().m_Camera;
}

// ---- helpers ----

void Canvas::SendToHierarchy(const MessageRecord& message)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (Transform* t = go->GetTransform())
    {
        MessageData none;
        Transform::SendMessageToHierarchy(*t, message, none);
    }
}

void Canvas::SetBoundsDirtyUpward()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

void Canvas::RecomputeCanvasMatrix()
{
    Canvas& root = GetRootCanvas();
    GameObject* go = root.GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (t != nullptr)
        t->GetWorldToLocalMatrix(m_Records.canvasMatrix);
    else
        m_Records.canvasMatrix.SetIdentity();
}

void Canvas::RecomputeSortingLayerValue()
{
    TagManager* tags = GetTagManagerIfExists();
    m_SortingLayerValue = tags != nullptr ? int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID))) : 0;
}

void Canvas::LeaveCurrentPlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
        GetCanvasManager().RemoveCanvas(*this);
    else
        m_ParentCanvas->RemoveChildCanvas(*this);
}

void Canvas::MarkMovedRenderers(Transform* t)
{
    if (t == nullptr)
        return;
    GameObject* go = t->GetGameObjectPtr();
    if (go != nullptr)
    {
        // A nested canvas's subtree moves with it but is its own business.
        Zazav::Component* other = go->QueryComponentExactType(TypeOf<Canvas>());
        if (other != nullptr && other != this)
            return;
        if (CanvasRenderer* renderer = go->QueryComponent<CanvasRenderer>())
            renderer->SetCanvasMoved();
    }
    for (int i = 0; i < t->GetChildCount(); ++i)
        MarkMovedRenderers(t->GetChild(i));
}

// ---- parent and child bookkeeping ----

void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
    {
        GameObject* pgo = p->GetGameObjectPtr();
        if (pgo == nullptr)
            continue;
        Canvas* c = static_cast<Canvas*>(pgo->QueryComponentExactType(TypeOf<Canvas>()));
        if (c != nullptr && (pgo->IsActive() || c->IsAddedToManager()))
        {
            found = c;
            break;
        }
    }
    if (found == m_ParentCanvas)
        return;
    if (m_ParentCanvas != nullptr)
    {
        m_BoundsDirty = true;
        m_ParentCanvas->SetBoundsDirtyUpward();
    }
    if (found != nullptr)
        found->SetBoundsDirtyUpward();

    LeaveCurrentPlace();
    if (found == nullptr || m_OverrideSorting)
        GetCanvasManager().AddCanvas(*this);
    // The parent is stored first so that the list insertion sees the
    // inherited sorting order.
    m_ParentCanvas = found;
    if (found != nullptr && !m_OverrideSorting)
        found->AddChildCanvas(*this);
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
}

void Canvas::AddChildCanvas(Canvas& child)
{
    if (std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), &child) == m_ChildCanvases.end())
        m_ChildCanvases.push_back(&child);
    RaiseFlags(kCanvasRecollect);
}

void Canvas::RemoveChildCanvas(Canvas& child)
{
    auto it = std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), &child);
    if (it == m_ChildCanvases.end())
        return;
    m_ChildCanvases.erase(it);
    RaiseFlags(kCanvasRecollect);
    GetCanvasManager().RemoveDirtyRenderers(child);
}

void Canvas::ApplyPlaneDistance()
{
    m_AppliedPlaneDistance = m_PlaneDistance;
    if (IsRootCanvas())
    {
        GetCanvasManager().SortTopLevelCanvases();
        RaiseFlags(kCanvasStructureChanged);
    }
}

void Canvas::ApplyOverrideSorting()
{
    m_AppliedOverrideSorting = m_OverrideSorting;
    if (IsRootCanvas())
        return;
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveChildCanvas(*this);
        GetCanvasManager().AddCanvas(*this);
    }
    else
    {
        m_ParentCanvas->AddChildCanvas(*this);
        GetCanvasManager().RemoveCanvas(*this);
    }
    SendToHierarchy(kOnCanvasHierarchyChanged);
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
}

// ---- script setters ----

void Canvas::SetScaleFactor(float x)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(x))
        return;
    x = std::max(x, 0.0001f);
    if (x == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = x;
    // The rect fitting to the screen arrives with the manager's frame flow.
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float x)
{
    Canvas& root = GetRootCanvas();
    // NaN would poison every derived size; ignored as for the scale factor.
    if (std::isnan(x))
        return;
    x = std::max(x, 0.0001f);
    if (x == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = x;
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool v)
{
    if (IsRootCanvas() || m_OverrideSorting == v)
        return;
    m_OverrideSorting = v;
    ApplyOverrideSorting();
}

void Canvas::SetSortingOrder(int32_t v)
{
    if (!IsRootCanvas() && !m_OverrideSorting)
        return;
    m_SortingOrder = int16_t(uint16_t(uint32_t(v) & 0xFFFFu));
    if (GetRenderMode() == kScreenSpaceOverlay)
        GetCanvasManager().SortTopLevelCanvases();
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == kScreenSpaceOverlay)
        return;
    if (!IsRootCanvas() && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManagerIfExists();
    if (id != 0 && (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(uint32_t(id))))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RecomputeSortingLayerValue();
}

// ---- messages ----

void Canvas::OnTransformChanged(int changeWord)
{
    if (!IsAddedToManager())
        return;
    if (changeWord & 0x40)
        UpdateParentCanvas();
    if ((changeWord & 0x100) && m_ParentCanvas != nullptr)
        m_ParentCanvas->RaiseFlags(kCanvasRecollect);
    MarkMovedRenderers(GetGameObject().GetTransform());
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
}

void Canvas::OnCanvasHierarchyChanged()
{
    GetCanvasManager().MarkAllForRecollection();
    if (IsAddedToManager())
        UpdateParentCanvas();
}

// ---- life cycle ----

void Canvas::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    RaiseFlags(kCanvasStructureChanged);
    if ((mode & (1 | 4)) && IsAddedToManager())
        SendToHierarchy(kOnRectTransformDimensionsChange);
    if (mode & (1 | 4 | 8))
        RecomputeSortingLayerValue();
    if (mode & 16)
    {
        if (m_PlaneDistance != m_AppliedPlaneDistance)
            ApplyPlaneDistance();
        if (m_PixelPerfect != m_AppliedPixelPerfect)
        {
            m_AppliedPixelPerfect = m_PixelPerfect;
            SendToHierarchy(kOnRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_AppliedOverrideSorting)
            ApplyOverrideSorting();
        if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
        {
            float b = m_SortingBucketNormalizedSize;
            b = std::isnan(b) ? 0.0f : std::clamp(b, 0.0f, 1.0f);
            m_SortingBucketNormalizedSize = b;
            if (b != m_AppliedBucketSize)
            {
                m_AppliedBucketSize = b;
                RaiseFlags(kCanvasStructureChanged);
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (!(m_ScaleFactor >= 0.001f))
        m_ScaleFactor = 0.001f;
    // The bucket size is a fraction of the canvas; loaded data is clamped
    // like animated data, NaN to 0.
    float& b = m_SortingBucketNormalizedSize;
    b = std::isnan(b) ? 0.0f : std::clamp(b, 0.0f, 1.0f);
    if (m_ParentCanvas != nullptr)
    {
        std::vector<Canvas*>& siblings = m_ParentCanvas->m_ChildCanvases;
        const bool listed = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (!listed && !m_OverrideSorting)
        {
            m_ParentCanvas->AddChildCanvas(*this);
            GetCanvasManager().RemoveCanvas(*this);
        }
        else if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveChildCanvas(*this);
            GetCanvasManager().AddCanvas(*this);
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay)
        GetCanvasManager().SortTopLevelCanvases();
    RaiseFlags(kCanvasStructureChanged);
}

void Canvas::AddToManager()
{
    GetCanvasManager().AddCanvas(*this);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    // Without a transform no message reached our own handler.
    if (GetGameObjectPtr() == nullptr || GetGameObject().GetTransform() == nullptr)
        UpdateParentCanvas();
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RaiseFlags(kCanvasStructureChanged);
}

void Canvas::RemoveFromManager()
{
    LeaveCurrentPlace();
    SendToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    ReleaseRecords();
}

void Canvas::ReleaseRecords()
{
    GetCanvasManager().RemoveDirtyRenderers(*this);
    m_Records.vertexTotal = m_Records.indexTotal = 0;
}

void Canvas::CleanupOnDestroy()
{
    ReleaseRecords();
    Behaviour::CleanupOnDestroy();
}

void Canvas::ReleaseBatches()
{
    RaiseFlags(kCanvasStructureChanged);
}

// ---- default materials ----

namespace
{
Material* MakeDefaultMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = Material::CreateMaterial(shader, 61);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}

PPtr<Material> g_DefaultMaterial;
PPtr<Material> g_ETC1Material;
} // namespace

Material* GetDefaultCanvasMaterial()
{
    if (Material* m = g_DefaultMaterial)
        return m;
    Material* m = MakeDefaultMaterial("UI/Default", "Default UI Material");
    g_DefaultMaterial = PPtr<Material>(m);
    return m;
}

Material* GetETC1SupportedCanvasMaterial()
{
    if (Material* m = g_ETC1Material)
        return m;
    Material* m = MakeDefaultMaterial("UI/DefaultETC1", "ETC1 Supported UI Material");
    g_ETC1Material = PPtr<Material>(m);
    return m;
}

// ---- registration ----

namespace
{
void OnCanvasTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(int(data.data));
}

void OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

void InitializeCanvasClass()
{
    MessageHandler& handler = GetMessageHandler();
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnCanvasTransformChanged>(handler, TypeOf<Canvas>(), kOnTransformChanged, TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Canvas>(), kOnCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage,
                                    nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void Canvas::RegisterClass()
{
    RegisterObjectClass<Canvas, Behaviour>("Canvas", "UI", 223, false, false, &InitializeCanvasClass);
}
} // namespace UI
