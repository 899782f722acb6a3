#pragma once

// ZazavEngine.UI.VertexHelper: the builder every drawable element writes
// its geometry into. Seven parallel streams (positions, colours, two UV
// sets, normals, tangents; and the triangle indices) borrowed from the list
// pools, so a rebuild allocates nothing once they are warm, and FillMesh is
// one bulk write per channel. Invariant (but after AddVertexStream with
// mismatched inputs): the six attribute streams have one length, the vertex
// count. Indices are not checked against it.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Mesh;
}

namespace ZazavEngine::UI
{
class VertexHelper : public script::Object
{
public:
    script::List<Vector3>* m_Positions = nullptr;
    script::List<Color32>* m_Colors = nullptr;
    script::List<Vector2>* m_Uv0S = nullptr;
    script::List<Vector2>* m_Uv1S = nullptr;
    script::List<Vector3>* m_Normals = nullptr;
    script::List<Vector4>* m_Tangents = nullptr;
    script::List<int32_t>* m_Indices = nullptr;

    static constexpr Vector3 s_DefaultNormal{0, 0, -1};
    static constexpr Vector4 s_DefaultTangent{1, 0, 0, -1};
    static constexpr int32_t kMaxVertices = 65000;
    static constexpr const char* kTooManyVertices = "Mesh can not have more than 65000 vertices";

    static VertexHelper* New();
    // The mesh's channels as they are, then submesh 0's indices.
    static VertexHelper* New(Mesh* mesh);
    void Construct();

    void Clear();
    int32_t get_currentVertCount();
    int32_t get_currentIndexCount();
    void PopulateUIVertex(UIVertex& vertex, int32_t i);
    void SetUIVertex(UIVertex vertex, int32_t i);
    void FillMesh(Mesh* mesh);
    void Dispose();

    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    void AddVert(UIVertex v);
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    void AddUIVertexQuad(script::ArrayOf<UIVertex> verts);
    void AddUIVertexStream(script::List<UIVertex>* verts, script::List<int32_t>* indices);
    void AddUIVertexTriangleStream(script::List<UIVertex>* verts);
    void GetUIVertexStream(script::List<UIVertex>* stream);

    // The names the other pieces of the library use.
    int32_t get_vertexCount() { return get_currentVertCount(); }
    int32_t get_indexCount() { return get_currentIndexCount(); }
    void GetVertex(UIVertex& vertex, int32_t i) { PopulateUIVertex(vertex, i); }
    void SetVertex(UIVertex vertex, int32_t i) { SetUIVertex(vertex, i); }
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0) { AddVert(position, color, uv0); }
    void AddVertex(UIVertex v) { AddVert(v); }
    void AddQuad(script::ArrayOf<UIVertex> verts) { AddUIVertexQuad(verts); }
    void AddVertexStream(script::List<UIVertex>* verts, script::List<int32_t>* indices)
    {
        AddUIVertexStream(verts, indices);
    }
    void AddTriangleStream(script::List<UIVertex>* verts) { AddUIVertexTriangleStream(verts); }
    void GetTriangleStream(script::List<UIVertex>* stream) { GetUIVertexStream(stream); }

private:
    void RequireLive();
};

void RegisterVertexHelper(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
