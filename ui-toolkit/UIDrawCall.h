#pragma once
// One batch of widget geometry as something the engine renders: a
// persistent game object of its own with a mesh filter, a renderer, one
// dynamic mesh and one material built from the batch's (the shader chosen
// by the panel's clipping). Pooled: a released draw call is parked and
// reused last in, first out. A draw call refuses 65000 vertices or more;
// panels keep their batches below that. Main thread only.
//
// Index: the pure planning (upload plan, index arrays, shader names, clip
// sharpness) first, then the component.
#include <cstdint>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "ui-toolkit/GrowableList.h"

namespace ZazavEngine
{
class Material;
class Mesh;
class MeshFilter;
class Renderer;
class Shader;
class Texture;
class Transform;
} // namespace ZazavEngine

namespace zz::ui
{
class UIPanel;

// What one upload does with the lists, decided from their sizes alone.
struct UploadPlan
{
    bool accepted = false; // non-empty, even lists, whole quads
    bool refused = false;  // 65000 vertices or more: the mesh is emptied
    bool trim = false;     // copies of the trimmed lists, after a mesh clear
    bool clearMesh = false;
    int32_t meshVertices = 0; // what the mesh then holds
    int32_t indexCount = 0;
    int32_t triangleCount = 0;
};

class UIDrawCall : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kMaxVertices = 65000; // refused from here on
    static constexpr int32_t kIndexCacheLimit = 10;
    static constexpr const char* kDefaultShader = "Kite/Transparent Colored";
    static constexpr const char* kReplacedShader = "Kite/Text";
    static constexpr const char* kReplacementShader = "Kite/Transparent Colored";
    static constexpr const char* kClipSuffix = " Clip";
    static constexpr const char* kSoftClipSuffix = " SoftClip";
    static constexpr const char* kDefaultMeshName = "Kite Draw Call";
    static constexpr const char* kClipSharpness = "_ClipSharpness";
    static constexpr int32_t kMeshHideFlags = 52;
    static constexpr int32_t kMaterialHideFlags = 60;

    int32_t widgetCount = 0;
    int32_t depthStart = 2147483647;
    int32_t depthEnd = -2147483647 - 1;
    UIPanel* ownerPanel = nullptr;
    UIPanel* panel = nullptr;
    bool skipBoundsUpdate = false;
    GrowableList<ZazavEngine::Vector3>* positions = nullptr;
    GrowableList<ZazavEngine::Vector3>* normals = nullptr;
    GrowableList<ZazavEngine::Vector4>* tangents = nullptr;
    GrowableList<ZazavEngine::Vector2>* texCoords = nullptr;
    GrowableList<ZazavEngine::Color32>* colors = nullptr;
    ZazavEngine::Material* baseMaterial = nullptr;
    ZazavEngine::Texture* mainTexture = nullptr;
    ZazavEngine::Shader* shader = nullptr;
    int32_t clipping = 0;
    ZazavEngine::Vector4 clipRange{};
    ZazavEngine::Vector2 clipSoftness{};
    ZazavEngine::Transform* cachedTransform = nullptr;
    ZazavEngine::Mesh* mesh = nullptr;
    ZazavEngine::MeshFilter* meshFilter = nullptr;
    ZazavEngine::Renderer* meshRenderer = nullptr;
    ZazavEngine::Material* dynamicMaterial = nullptr;
    script::ArrayOf<int32_t> indices;
    bool rebuildMaterial = true;
    bool clipChanged = true;
    int32_t renderQueue = 3000;
    int32_t lastClipping = 0;
    int32_t triangleCount = 0;
    bool isDirty = false;

    // Registered statics.
    static inline GrowableList<UIDrawCall*>* s_ActiveList = nullptr;
    static inline GrowableList<UIDrawCall*>* s_InactiveList = nullptr;
    static inline GrowableList<script::Object*>* s_IndexCache = nullptr; // int arrays, oldest first

    void Construct(); // the managed constructor: the five lists

    // Pure planning.
    // count, the list sizes, the buffers' lengths (-1: no buffer), the
    // panel's queue policy and the mesh's current vertex count.
    static UploadPlan Plan(int32_t count, int32_t texCount, int32_t colCount, int32_t bufferLength, int32_t texLength,
                           int32_t colLength, int32_t normalsLength, int32_t tangentsLength, int32_t queuePolicy,
                           int32_t meshVertexCount);
    static int32_t IndexCountFor(int32_t vertexCount) { return (vertexCount & ~1) + vertexCount / 2; }
    static script::ArrayOf<int32_t> GenerateCachedIndexBuffer(int32_t vertexCount, int32_t indexCount);
    static std::string ShaderNameFor(const std::string& baseName, int32_t clipping);
    static ZazavEngine::Vector2 ClipSharpness(ZazavEngine::Vector4 range, ZazavEngine::Vector2 softness);
    static bool PassesClipParameters(int32_t clipping) { return clipping != 0 && clipping != 4; }

    // Properties.
    static GrowableList<UIDrawCall*>* get_activeList();
    static GrowableList<UIDrawCall*>* get_inactiveList();
    static constexpr const char* kListObsolete = "Use UIDrawCall.activeList";
    static GrowableList<UIDrawCall*>* activeList() { return get_activeList(); }
    static GrowableList<UIDrawCall*>* inactiveList() { return get_inactiveList(); }
    static GrowableList<script::Object*>*& indexCache() { return s_IndexCache; }
    int32_t get_renderQueue() const { return renderQueue; }
    void set_renderQueue(int32_t value);
    int32_t get_finalRenderQueue();
    ZazavEngine::Transform* get_cachedTransform();
    ZazavEngine::Material* get_baseMaterial() const { return baseMaterial; }
    void set_baseMaterial(ZazavEngine::Material* value);
    ZazavEngine::Material* get_dynamicMaterial() const { return dynamicMaterial; }
    ZazavEngine::Texture* get_mainTexture() const { return mainTexture; }
    void set_mainTexture(ZazavEngine::Texture* value);
    ZazavEngine::Shader* get_shader() const { return shader; }
    void set_shader(ZazavEngine::Shader* value);
    int32_t get_triangles() const { return mesh != nullptr ? triangleCount : 0; }
    bool get_isClipped() const { return clipping != 0; }
    int32_t get_clipping() const { return clipping; }
    void set_clipping(int32_t value);

    // The pool.
    static UIDrawCall* Create(UIPanel* panel, ZazavEngine::Material* mat, ZazavEngine::Texture* tex,
                              ZazavEngine::Shader* shader)
    {
        return Create(nullptr, panel, mat, tex, shader);
    }
    static UIDrawCall* Create(script::String* name, UIPanel* panel, ZazavEngine::Material* mat,
                              ZazavEngine::Texture* tex, ZazavEngine::Shader* shader);
    static void Destroy(UIDrawCall* dc);
    static void ClearAll();
    static void ReleaseAll();
    static void ReleaseInactive();
    static int32_t Count(UIPanel* panel);

    void UpdateGeometry(int32_t widgetCount);
    void UpdateMaterials();
    ZazavEngine::Material* RebuildMaterial();
    void CreateMaterial();

    void OnEnable() { rebuildMaterial = true; }
    void OnDisable();
    void OnDestroy();
    void OnWillRenderObject();

    // The members, into the class the registrar declared first.
    static void Register(script::ClassBuilder& b);

private:
    static UIDrawCall* TakeFromPool(script::String* name);
    ZazavEngine::Renderer* EnsureRenderer();
};

// The older names of the pool and the upload.
inline UIDrawCall* CreateFor(UIPanel* panel, ZazavEngine::Material* mat, ZazavEngine::Texture* tex,
                             ZazavEngine::Shader* shader)
{
    return UIDrawCall::Create(panel, mat, tex, shader);
}
inline void DestroyDrawCall(UIDrawCall* dc)
{
    UIDrawCall::Destroy(dc);
}
inline void UploadGeometry(UIDrawCall* dc, int32_t widgetCount)
{
    dc->UpdateGeometry(widgetCount);
}
} // namespace zz::ui
