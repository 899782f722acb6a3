#include "engine-api/UI/VertexHelper.h"

#include "engine-api/CanvasRenderer.h"
#include "engine-api/Mesh.h"
#include "engine-api/UI/ObjectPool.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
template <class T> void AppendArray(script::List<T>* to, script::ArrayOf<T> from)
{
    for (int32_t i = 0; i < from.Length(); ++i)
        to->Add(from[i]);
}
} // namespace

VertexHelper* VertexHelper::New()
{
    auto* h = script::New<VertexHelper>();
    h->Construct();
    return h;
}

VertexHelper* VertexHelper::New(Mesh* mesh)
{
    VertexHelper* h = New();
    if (mesh == nullptr)
        script::RaiseNullReference(nullptr);
    AppendArray(h->m_Positions, mesh->get_vertices());
    AppendArray(h->m_Colors, mesh->get_colors32());
    AppendArray(h->m_Uv0S, mesh->get_uv());
    AppendArray(h->m_Uv1S, mesh->get_uv2());
    AppendArray(h->m_Normals, mesh->get_normals());
    AppendArray(h->m_Tangents, mesh->get_tangents());
    AppendArray(h->m_Indices, mesh->GetIndices(0));
    return h;
}

void VertexHelper::Construct()
{
    m_Positions = ListPool<Vector3>::Get();
    m_Colors = ListPool<Color32>::Get();
    m_Uv0S = ListPool<Vector2>::Get();
    m_Uv1S = ListPool<Vector2>::Get();
    m_Normals = ListPool<Vector3>::Get();
    m_Tangents = ListPool<Vector4>::Get();
    m_Indices = ListPool<int32_t>::Get();
}

void VertexHelper::RequireLive()
{
    if (m_Positions == nullptr)
        script::RaiseNullReference(nullptr);
}

void VertexHelper::Clear()
{
    RequireLive();
    m_Positions->Clear();
    m_Colors->Clear();
    m_Uv0S->Clear();
    m_Uv1S->Clear();
    m_Normals->Clear();
    m_Tangents->Clear();
    m_Indices->Clear();
}

int32_t VertexHelper::get_currentVertCount()
{
    RequireLive();
    return m_Positions->get_Count();
}

int32_t VertexHelper::get_currentIndexCount()
{
    RequireLive();
    return m_Indices->get_Count();
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t i)
{
    RequireLive();
    vertex.position = m_Positions->get_Item(i);
    vertex.color = m_Colors->get_Item(i);
    vertex.uv0 = m_Uv0S->get_Item(i);
    vertex.uv1 = m_Uv1S->get_Item(i);
    vertex.normal = m_Normals->get_Item(i);
    vertex.tangent = m_Tangents->get_Item(i);
}

void VertexHelper::SetUIVertex(UIVertex vertex, int32_t i)
{
    RequireLive();
    m_Positions->set_Item(i, vertex.position);
    m_Colors->set_Item(i, vertex.color);
    m_Uv0S->set_Item(i, vertex.uv0);
    m_Uv1S->set_Item(i, vertex.uv1);
    m_Normals->set_Item(i, vertex.normal);
    m_Tangents->set_Item(i, vertex.tangent);
}

void VertexHelper::FillMesh(Mesh* mesh)
{
    RequireLive();
    if (mesh == nullptr)
        script::RaiseNullReference(nullptr);
    mesh->Clear();
    if (m_Positions->get_Count() >= kMaxVertices)
        script::RaiseArgument(kTooManyVertices, nullptr);
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0S);
    mesh->SetUVs(1, m_Uv1S);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTriangles(m_Indices, 0);
    mesh->RecalculateBounds();
}

void VertexHelper::Dispose()
{
    RequireLive();
    ListPool<Vector3>::Release(m_Positions);
    ListPool<Color32>::Release(m_Colors);
    ListPool<Vector2>::Release(m_Uv0S);
    ListPool<Vector2>::Release(m_Uv1S);
    ListPool<Vector3>::Release(m_Normals);
    ListPool<Vector4>::Release(m_Tangents);
    ListPool<int32_t>::Release(m_Indices);
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = nullptr;
    m_Uv1S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    RequireLive();
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0S->Add(uv0);
    m_Uv1S->Add(uv1);
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
{
    AddVert(position, color, uv0, Vector2{0, 0}, s_DefaultNormal, s_DefaultTangent);
}

void VertexHelper::AddVert(UIVertex v)
{
    AddVert(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    RequireLive();
    m_Indices->Add(idx0);
    m_Indices->Add(idx1);
    m_Indices->Add(idx2);
}

void VertexHelper::AddUIVertexQuad(script::ArrayOf<UIVertex> verts)
{
    const int32_t start = get_currentVertCount();
    for (int32_t i = 0; i < 4; ++i)
    {
        if (i >= verts.Length())
            script::RaiseIndexOutOfRange();
        AddVert(verts[i]);
    }
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(script::List<UIVertex>* verts, script::List<int32_t>* indices)
{
    RequireLive();
    if (verts != nullptr)
        CanvasRenderer::AddUIVertexStream(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
    if (indices != nullptr)
        for (int32_t i = 0; i < indices->get_Count(); ++i)
            m_Indices->Add(indices->get_Item(i));
}

void VertexHelper::AddUIVertexTriangleStream(script::List<UIVertex>* verts)
{
    RequireLive();
    if (verts == nullptr)
        return;
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

void VertexHelper::GetUIVertexStream(script::List<UIVertex>* stream)
{
    RequireLive();
    if (stream == nullptr)
        return;
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

void RegisterVertexHelper(script::ImageBuilder& image)
{
    using V = VertexHelper;
    constexpr uint32_t kField = script::kFieldPrivate;
    image.Class<V>("ZazavEngine.UI", "VertexHelper")
        .Field("m_Positions", &V::m_Positions, kField)
        .Field("m_Colors", &V::m_Colors, kField)
        .Field("m_Uv0S", &V::m_Uv0S, kField)
        .Field("m_Uv1S", &V::m_Uv1S, kField)
        .Field("m_Normals", &V::m_Normals, kField)
        .Field("m_Tangents", &V::m_Tangents, kField)
        .Field("m_Indices", &V::m_Indices, kField)
        .Constructor(&V::Construct)
        .Method("Clear", &V::Clear)
        .Property("currentVertCount", &V::get_currentVertCount)
        .Property("currentIndexCount", &V::get_currentIndexCount)
        .Method("PopulateUIVertex", &V::PopulateUIVertex)
        .Method("SetUIVertex", &V::SetUIVertex)
        .Method("FillMesh", &V::FillMesh)
        .Method("Dispose", &V::Dispose)
        .Method("AddVert",
                static_cast<void (V::*)(Vector3, Color32, Vector2, Vector2, Vector3, Vector4)>(&V::AddVert))
        .Method("AddVert", static_cast<void (V::*)(Vector3, Color32, Vector2)>(&V::AddVert))
        .Method("AddVert", static_cast<void (V::*)(UIVertex)>(&V::AddVert))
        .Method("AddTriangle", &V::AddTriangle)
        .Method("AddUIVertexQuad", &V::AddUIVertexQuad)
        .Method("AddUIVertexStream", &V::AddUIVertexStream)
        .Method("AddUIVertexTriangleStream", &V::AddUIVertexTriangleStream)
        .Method("GetUIVertexStream", &V::GetUIVertexStream);
}
} // namespace ZazavEngine::UI
