/*
 * Turns quads collected in vertex lists into a mesh with its own material and renderer. Callers
 * take a draw call from Create, fill the lists and call UpdateGeometry, which asks Plan how to
 * upload, fills the mesh, updates the material and empties the lists. The setters for material,
 * shader and clipping only mark a change, and UpdateMaterials acts on it later. During play,
 * Destroy moves a draw call to an inactive list from which Create takes it again. Those lists and
 * the index cache are shared by the draw calls.
 */
#include "ui-toolkit/UIDrawCall.h"

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/HideFlags.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Renderer.h"
#include "engine-api/Texture.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIPanel.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return {};
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
// The search resumes after the inserted text, so a replacement that contains the searched text
// does not loop. from must not be empty, as an empty match is found at any position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}
// -1 marks a missing list or buffer. Plan reads that as not in use for normals and tangents, while
// for positions it falls below the vertex count and leads to copies.
template <class T> int32_t BufferLength(GrowableList<T>* list)
{
    return list != nullptr && list->buffer ? list->buffer.Length() : -1;
}
} // namespace

void UIDrawCall::Construct()
{
    // Lets TakeFromPool and UpdateGeometry both call this without replacing lists that already
    // hold vertices.
    if (positions != nullptr)
        return;
    positions = GrowableList<Vector3>::New();
    normals = GrowableList<Vector3>::New();
    tangents = GrowableList<Vector4>::New();
    texCoords = GrowableList<Vector2>::New();
    colors = GrowableList<Color32>::New();
}

// Decides from sizes alone and touches no mesh. The counts must agree, be positive and form whole
// quads of four vertices, otherwise the default plan goes back unaccepted. Four vertices make two
// triangles, so 40 vertices give 20.
UploadPlan UIDrawCall::Plan(int32_t count, int32_t texCount, int32_t colCount, int32_t L, int32_t texL, int32_t colL,
                            int32_t normalsL, int32_t tangentsL, int32_t queuePolicy, int32_t meshVertexCount)
{
    UploadPlan plan;
    if (count <= 0 || texCount != count || colCount != count || count % 4 != 0)
        return plan;
    plan.accepted = true;
    // Too many vertices still count as accepted, so that UpdateGeometry takes the branch that
    // empties the mesh and sets the triangle count to 0.
    if (count >= kMaxVertices)
    {
        plan.refused = true;
        plan.clearMesh = true;
        return plan;
    }
    plan.indexCount = IndexCountFor(count);
    plan.triangleCount = count / 2;
    // Buffers smaller than the vertices (a negative size from a damaged
    // record too) are remade at the vertex count like mismatched ones.
    if (L < count || texL != L || colL != L || (normalsL >= 0 && normalsL != L) || (tangentsL >= 0 && tangentsL != L))
        plan.trim = true;
    else if (queuePolicy != 0 && meshVertexCount != L)
        plan.trim = true;
    else
        plan.trim = count * 2 < L;
    // Buffers more than twice the needed size are trimmed too: 40 vertices in buffers of 100 are
    // copied, since 80 < 100, while 60 go up as the whole 100 without a copy. Trimming always
    // clears the mesh; otherwise it is cleared only when its vertex count changes.
    if (plan.trim)
    {
        plan.clearMesh = true;
        plan.meshVertices = count;
    }
    else if (L > kMaxVertices)
    {
        plan.clearMesh = meshVertexCount != count;
        plan.meshVertices = count;
    }
    else
    {
        plan.clearMesh = meshVertexCount != L;
        plan.meshVertices = L;
    }
    return plan;
}

// The pattern depends only on the number of quads, so one array per length can serve several draw
// calls and must not be written to once returned. 8 vertices with 12 indices give 0 1 2, 2 3 0, 4
// 5 6, 6 7 4.
script::ArrayOf<int32_t> UIDrawCall::GenerateCachedIndexBuffer(int32_t vertexCount, int32_t indexCount)
{
    if (s_IndexCache == nullptr)
        s_IndexCache = GrowableList<script::Object*>::New();
    for (int32_t i = 0; i < s_IndexCache->size; ++i)
    {
        script::ArrayOf<int32_t> cached(static_cast<script::Array*>(s_IndexCache->buffer[i]));
        if (cached.Length() == indexCount)
            return cached;
    }
    script::ArrayOf<int32_t> out = script::ArrayOf<int32_t>::New(indexCount);
    int32_t at = 0;
    for (int32_t i = 0; i < vertexCount && at + 6 <= indexCount; i += 4)
    {
        out[at++] = i, out[at++] = i + 1, out[at++] = i + 2;
        out[at++] = i + 2, out[at++] = i + 3, out[at++] = i;
    }
    // The oldest array goes first, even if it is still being asked for. As the test comes before
    // the add, the cache settles at one entry above the limit.
    if (s_IndexCache->size > kIndexCacheLimit)
        s_IndexCache->RemoveAt(0);
    s_IndexCache->Add(out.Get());
    return out;
}

// Both suffixes are removed before one is added, so a base material that already uses a clipped
// shader does not end up with two. Only clipping 2 and 3 add a suffix; other values give the plain
// name.
std::string UIDrawCall::ShaderNameFor(const std::string& baseName, int32_t clipping)
{
    std::string name = baseName;
    ReplaceAll(name, kReplacedShader, kReplacementShader);
    ReplaceAll(name, kClipSuffix, "");
    ReplaceAll(name, kSoftClipSuffix, "");
    if (clipping == 2)
        name += kClipSuffix;
    else if (clipping == 3)
        name += kSoftClipSuffix;
    return name;
}

// Size divided by softness: 100 with a softness of 20 gives 5. Without softness the value stays at
// 1000, which makes for a nearly hard edge and avoids a division by zero.
Vector2 UIDrawCall::ClipSharpness(Vector4 range, Vector2 softness)
{
    Vector2 sharpness{1000.0f, 1000.0f};
    if (softness.x > 0.0f)
        sharpness.x = range.z / softness.x;
    if (softness.y > 0.0f)
        sharpness.y = range.w / softness.y;
    return sharpness;
}

GrowableList<UIDrawCall*>* UIDrawCall::get_activeList()
{
    if (s_ActiveList == nullptr)
        s_ActiveList = GrowableList<UIDrawCall*>::New();
    return s_ActiveList;
}

GrowableList<UIDrawCall*>* UIDrawCall::get_inactiveList()
{
    if (s_InactiveList == nullptr)
        s_InactiveList = GrowableList<UIDrawCall*>::New();
    return s_InactiveList;
}

void UIDrawCall::set_renderQueue(int32_t value)
{
    if (renderQueue == value)
        return;
    renderQueue = value;
    if (Alive(dynamicMaterial))
        dynamicMaterial->set_renderQueue(value);
}

int32_t UIDrawCall::get_finalRenderQueue()
{
    return Alive(dynamicMaterial) ? dynamicMaterial->get_renderQueue() : renderQueue;
}

Transform* UIDrawCall::get_cachedTransform()
{
    if (!Alive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform;
}

// Only marks the change. UpdateMaterials remakes the material later, so setting the material and
// the shader one after the other costs a single rebuild.
void UIDrawCall::set_baseMaterial(Material* value)
{
    if (ZazavEngine::Object::op_Equality(baseMaterial, value))
        return;
    baseMaterial = value;
    rebuildMaterial = true;
}

void UIDrawCall::set_mainTexture(Texture* value)
{
    mainTexture = value;
    if (Alive(dynamicMaterial))
        dynamicMaterial->SetDefaultTexture(value);
}

void UIDrawCall::set_shader(Shader* value)
{
    if (ZazavEngine::Object::op_Equality(shader, value))
        return;
    shader = value;
    rebuildMaterial = true;
}

// Sets clipChanged rather than rebuildMaterial, so OnWillRenderObject picks the change up before
// the next draw even if no geometry is uploaded.
void UIDrawCall::set_clipping(int32_t value)
{
    if (clipping == value)
        return;
    clipping = value;
    clipChanged = true;
}

// A pooled object is switched on again, while a new one is made to survive scene loads. Both enter
// the active list. With a null name a pooled object keeps its former name.
UIDrawCall* UIDrawCall::TakeFromPool(script::String* name)
{
    GrowableList<UIDrawCall*>* inactive = get_inactiveList();
    if (inactive->size == 0)
    {
        GameObject* go = GameObject::New(name);
        ZazavEngine::Object::DontDestroyOnLoad(go);
        UIDrawCall* dc = go->AddComponent<UIDrawCall>();
        if (dc == nullptr)
            return nullptr;
        dc->Construct();
        get_activeList()->Add(dc);
        return dc;
    }
    UIDrawCall* dc = inactive->Pop();
    get_activeList()->Add(dc);
    if (name != nullptr)
        dc->get_gameObject()->set_name(name);
    KiteTools::SetActive(dc->get_gameObject(), true);
    return dc;
}

// Without a living panel the layer, clipping and render queue stay as the pooled object last had
// them. The material is not made here but by UpdateMaterials.
UIDrawCall* UIDrawCall::Create(script::String* name, UIPanel* panel, Material* mat, Texture* tex, Shader* shader)
{
    UIDrawCall* dc = TakeFromPool(name);
    if (dc == nullptr)
        return nullptr;
    if (Alive(panel))
    {
        dc->get_gameObject()->set_layer(panel->get_gameObject()->get_layer());
        dc->set_clipping(static_cast<int32_t>(panel->clipModeValue));
        dc->set_renderQueue(panel->startQueue);
    }
    dc->set_baseMaterial(mat);
    dc->set_mainTexture(tex);
    dc->set_shader(shader);
    dc->ownerPanel = panel;
    return dc;
}

void UIDrawCall::Destroy(UIDrawCall* dc)
{
    if (!Alive(dc))
        return;
    if (Application::get_isPlaying())
    {
        // Remove succeeds only for an active draw call, so destroying the same one twice does not
        // put it in the pool twice.
        if (get_activeList()->Remove(dc))
        {
            // Deactivating runs OnDisable, which frees the material and clears the owner before
            // the object is pooled.
            KiteTools::SetActive(dc->get_gameObject(), false);
            get_inactiveList()->Add(dc);
        }
    }
    else
    {
        get_activeList()->Remove(dc);
        KiteTools::SafeDestroy(dc->get_gameObject());
    }
}

void UIDrawCall::ClearAll()
{
    const bool playing = Application::get_isPlaying();
    GrowableList<UIDrawCall*>* active = get_activeList();
    for (int32_t i = active->size - 1; i >= 0; --i)
    {
        UIDrawCall* dc = active->buffer[i];
        if (!Alive(dc))
            continue;
        if (playing)
            KiteTools::SetActive(dc->get_gameObject(), false);
        else
            KiteTools::SafeDestroy(dc->get_gameObject());
    }
    active->Clear();
}

void UIDrawCall::ReleaseAll()
{
    ClearAll();
    ReleaseInactive();
}

void UIDrawCall::ReleaseInactive()
{
    GrowableList<UIDrawCall*>* inactive = get_inactiveList();
    for (int32_t i = inactive->size - 1; i >= 0; --i)
        if (UIDrawCall* dc = inactive->buffer[i]; Alive(dc))
            KiteTools::SafeDestroy(dc->get_gameObject());
    inactive->Clear();
}

int32_t UIDrawCall::Count(UIPanel* panel)
{
    int32_t n = 0;
    GrowableList<UIDrawCall*>* active = get_activeList();
    for (int32_t i = 0; i < active->size; ++i)
        if (Alive(active->buffer[i]) && ZazavEngine::Object::op_Equality(active->buffer[i]->ownerPanel, panel))
            ++n;
    return n;
}

// Tries the cached renderer, then one already on the object, and finally adds one through the
// script runtime's class lookup. That lookup can fail, so callers must be ready for a renderer
// that is not alive.
Renderer* UIDrawCall::EnsureRenderer()
{
    if (Alive(meshRenderer))
        return meshRenderer;
    meshRenderer = get_gameObject()->GetComponent<Renderer>();
    if (Alive(meshRenderer))
        return meshRenderer;
    // The engine's mesh renderer, by its managed class where the engine API has one.
    script::Image* engine = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    script::Class* klass = engine != nullptr ? script::ClassFromName(engine, "ZazavEngine", "MeshRenderer") : nullptr;
    if (klass != nullptr)
        meshRenderer = static_cast<Renderer*>(get_gameObject()->AddComponent(script::ClassGetSystemType(klass)));
    return meshRenderer;
}

// The plan is made from the lists before they are emptied at the end. They are emptied even when
// the batch is turned down, so callers have to fill them anew for each upload.
void UIDrawCall::UpdateGeometry(int32_t count)
{
    Construct();
    widgetCount = count;
    const int32_t n = positions->size;
    const UploadPlan plan = Plan(n, texCoords->size, colors->size, BufferLength(positions), BufferLength(texCoords),
                                 BufferLength(colors), BufferLength(normals), BufferLength(tangents),
                                 Alive(panel) ? static_cast<int32_t>(panel->queuePolicy) : 0,
                                 Alive(mesh) ? mesh->get_vertexCount() : 0);
    if (!plan.accepted)
    {
        if (Alive(meshFilter) && Alive(meshFilter->get_sharedMesh()))
            meshFilter->get_sharedMesh()->Clear();
    }
    else
    {
        if (!Alive(meshFilter))
            meshFilter = get_gameObject()->GetComponent<MeshFilter>();
        if (!Alive(meshFilter))
            meshFilter = get_gameObject()->AddComponent<MeshFilter>();
        if (plan.refused)
        {
            triangleCount = 0;
            if (Alive(meshFilter->get_sharedMesh()))
                meshFilter->get_sharedMesh()->Clear();
        }
        else
        {
            // The same count means the same pattern, so indices already on the mesh can stay. A
            // new or cleared mesh has none and needs them again.
            bool setIndices = !indices || indices.Length() != plan.indexCount;
            if (!Alive(mesh))
            {
                mesh = script::New<Mesh>();
                mesh->Construct();
                mesh->set_hideFlags(static_cast<HideFlags>(kMeshHideFlags));
                mesh->set_name(Alive(baseMaterial) ? baseMaterial->get_name() : script::StringNew(kDefaultMeshName));
                mesh->MarkDynamic();
                setIndices = true;
            }
            triangleCount = plan.triangleCount;
            if (plan.clearMesh)
            {
                mesh->Clear();
                setIndices = true;
            }
            if (plan.trim || plan.meshVertices != BufferLength(positions))
            {
                // Copies: ToArray trims each list's buffer to its size.
                mesh->set_vertices(positions->ToArray());
                mesh->set_uv(texCoords->ToArray());
                mesh->set_colors32(colors->ToArray());
                if (normals->size > 0)
                    mesh->set_normals(normals->ToArray());
                if (tangents->size > 0)
                    mesh->set_tangents(tangents->ToArray());
            }
            else
            {
                // The whole buffers, no copy: the first n vertices are in use.
                mesh->set_vertices(positions->buffer);
                mesh->set_uv(texCoords->buffer);
                mesh->set_colors32(colors->buffer);
                if (normals->buffer && normals->size > 0)
                    mesh->set_normals(normals->buffer);
                if (tangents->buffer && tangents->size > 0)
                    mesh->set_tangents(tangents->buffer);
            }
            if (setIndices)
            {
                // Built from n, not from the buffer length, so that leftover vertices past n in a
                // whole-buffer upload are not drawn.
                indices = GenerateCachedIndexBuffer(n, plan.indexCount);
                mesh->set_triangles(indices);
            }
            if (plan.trim || !skipBoundsUpdate)
                mesh->RecalculateBounds();
            meshFilter->set_sharedMesh(mesh);
        }
        EnsureRenderer();
        UpdateMaterials();
    }
    positions->Clear();
    texCoords->Clear();
    colors->Clear();
    normals->Clear();
    tangents->Clear();
}

// The shader set on the draw call wins over the base material's, and the default name is the last
// resort. If the shader for the wanted clipping is not found, clipping falls back to 0 and a copy
// of the base material keeps that material's shader.
void UIDrawCall::CreateMaterial()
{
    std::string baseName = kDefaultShader;
    if (Alive(shader))
        baseName = Utf8(shader->get_name());
    else if (Alive(baseMaterial) && Alive(baseMaterial->get_shader()))
        baseName = Utf8(baseMaterial->get_shader()->get_name());
    Shader* found = Shader::Find(script::StringNew(ShaderNameFor(baseName, clipping).c_str()));
    Material* made = script::New<Material>();
    if (Alive(baseMaterial))
    {
        made->ConstructWithMaterial(baseMaterial);
        made->set_hideFlags(static_cast<HideFlags>(kMaterialHideFlags));
        made->CopyPropertiesFromMaterial(baseMaterial);
    }
    else
    {
        made->ConstructWithShader(found);
        made->set_hideFlags(static_cast<HideFlags>(kMaterialHideFlags));
    }
    dynamicMaterial = made;
    if (Alive(found))
        made->set_shader(found);
    else
        clipping = 0; // the plain shader from now on
}

Material* UIDrawCall::RebuildMaterial()
{
    KiteTools::SafeDestroy(dynamicMaterial);
    CreateMaterial();
    dynamicMaterial->set_renderQueue(renderQueue);
    // Recorded after CreateMaterial, which may have set clipping to 0. Taking the earlier value
    // would make UpdateMaterials see a difference and rebuild again on each call.
    lastClipping = clipping;
    if (Alive(mainTexture))
        dynamicMaterial->SetDefaultTexture(mainTexture);
    if (Alive(meshRenderer))
    {
        script::ArrayOf<Material*> one = script::ArrayOf<Material*>::New(1);
        one[0] = dynamicMaterial;
        meshRenderer->set_sharedMaterials(one);
    }
    return dynamicMaterial;
}

void UIDrawCall::UpdateMaterials()
{
    if (rebuildMaterial || !Alive(dynamicMaterial) || clipping != lastClipping)
    {
        RebuildMaterial();
        rebuildMaterial = false;
    }
    else if (Alive(meshRenderer) && !ZazavEngine::Object::op_Equality(meshRenderer->get_sharedMaterial(), dynamicMaterial))
    {
        script::ArrayOf<Material*> one = script::ArrayOf<Material*>::New(1);
        one[0] = dynamicMaterial;
        meshRenderer->set_sharedMaterials(one);
    }
}

void UIDrawCall::OnDisable()
{
    // An empty range, with start above end, so the first depth merged in by minimum and maximum
    // replaces both.
    depthStart = 2147483647;
    depthEnd = -2147483647 - 1;
    ownerPanel = nullptr;
    panel = nullptr;
    KiteTools::SafeDestroy(dynamicMaterial);
    dynamicMaterial = nullptr;
    baseMaterial = nullptr;
    mainTexture = nullptr;
}

// The mesh outlives OnDisable, so a pooled draw call can reuse it.
void UIDrawCall::OnDestroy()
{
    KiteTools::SafeDestroy(mesh);
}

void UIDrawCall::OnWillRenderObject()
{
    if (clipChanged)
    {
        clipChanged = false;
        UpdateMaterials();
    }
    if (!Alive(dynamicMaterial) || !PassesClipParameters(clipping))
        return;
    const Vector4 r = clipRange;
    // A zero half size would divide by zero: such a region shows nothing anyway.
    if (r.z == 0.0f || r.w == 0.0f)
        return;
    // Maps the clip region to -1 to 1 as coordinate times scale plus offset. With centre x 50 and
    // half width 100, x = 150 gives 1.5 - 0.5 = 1 and x = -50 gives -0.5 - 0.5 = -1.
    dynamicMaterial->SetDefaultTextureOffset(Vector2{-r.x / r.z, -r.y / r.w});
    dynamicMaterial->SetDefaultTextureScale(Vector2{1.0f / r.z, 1.0f / r.w});
    const Vector2 sharpness = ClipSharpness(r, clipSoftness);
    dynamicMaterial->SetVector(script::StringNew(kClipSharpness), Vector4{sharpness.x, sharpness.y, 0, 0});
}

void UIDrawCall::Register(script::ClassBuilder& b)
{
    using D = UIDrawCall;
    // The strings are the names scripts use and often differ from the C++ ones: manager is
    // ownerPanel, alwaysOnScreen is skipBoundsUpdate. list and activeList share a getter; the
    // obsolete mark applies to list, the property right before it, so those two entries must stay
    // together.
    b.Field("widgetCount", &D::widgetCount)
        .Field("depthStart", &D::depthStart)
        .Field("depthEnd", &D::depthEnd)
        .Field("manager", &D::ownerPanel)
        .Field("panel", &D::panel)
        .Field("alwaysOnScreen", &D::skipBoundsUpdate)
        .Field("verts", &D::positions)
        .Field("norms", &D::normals)
        .Field("tans", &D::tangents)
        .Field("uvs", &D::texCoords)
        .Field("cols", &D::colors)
        .Field("mMaterial", &D::baseMaterial, script::kFieldPrivate)
        .Field("mTexture", &D::mainTexture, script::kFieldPrivate)
        .Field("mShader", &D::shader, script::kFieldPrivate)
        .Field("mClipping", &D::clipping, script::kFieldPrivate)
        .Field("mClipRange", &D::clipRange, script::kFieldPrivate)
        .Field("mClipSoft", &D::clipSoftness, script::kFieldPrivate)
        .Field("mTrans", &D::cachedTransform, script::kFieldPrivate)
        .Field("mMesh", &D::mesh, script::kFieldPrivate)
        .Field("mFilter", &D::meshFilter, script::kFieldPrivate)
        .Field("mRenderer", &D::meshRenderer, script::kFieldPrivate)
        .Field("mDynamicMat", &D::dynamicMaterial, script::kFieldPrivate)
        .Field("mIndices", &D::indices, script::kFieldPrivate)
        .Field("mRebuildMat", &D::rebuildMaterial, script::kFieldPrivate)
        .Field("mLegacyShader", &D::clipChanged, script::kFieldPrivate)
        .Field("mRenderQueue", &D::renderQueue, script::kFieldPrivate)
        .Field("mClippingLast", &D::lastClipping, script::kFieldPrivate)
        .Field("mTriangles", &D::triangleCount, script::kFieldPrivate)
        .Field("isDirty", &D::isDirty)
        .Static("mActiveList", &D::s_ActiveList, script::kFieldPrivate | script::kFieldStatic)
        .Static("mInactiveList", &D::s_InactiveList, script::kFieldPrivate | script::kFieldStatic)
        .Static("mCache", &D::s_IndexCache, script::kFieldPrivate | script::kFieldStatic)
        .Constructor(&D::Construct)
        .Method("OnEnable", &D::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &D::OnDisable, script::kMethodPrivate)
        .Method("OnDestroy", &D::OnDestroy, script::kMethodPrivate)
        .Method("OnWillRenderObject", &D::OnWillRenderObject, script::kMethodPrivate)
        .Property("renderQueue", &D::get_renderQueue, &D::set_renderQueue)
        .Property("finalRenderQueue", &D::get_finalRenderQueue)
        .Property("triangles", &D::get_triangles)
        .Property("isClipped", &D::get_isClipped)
        .Property("activeList", &D::get_activeList)
        .Property("inactiveList", &D::get_inactiveList)
        .Property("list", &D::get_activeList)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(UIDrawCall::kListObsolete); })
        .Method("UpdateGeometry", &D::UpdateGeometry);
}
} // namespace zz::ui
