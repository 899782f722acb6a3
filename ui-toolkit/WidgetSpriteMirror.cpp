/*
 * Keeps a child object's mesh, material and visibility in step with a widget. Start finds the
 * widget, finds or creates the child, fits it with a renderer and a filter, and leaves it
 * inactive. Update then decides each frame whether the child shows, and calls Refresh when what it
 * shows no longer matches the widget. Mesh building runs from the widget's geometry through plain
 * vectors into script arrays, so the vertex arithmetic needs no engine objects.
 */
#include "ui-toolkit/WidgetSpriteMirror.h"

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Renderer.h"
#include "engine-api/Resources.h"
#include "engine-api/Texture.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

// Both strings are taken from the texture mirror, so a change there also changes the child Start
// looks for and the material it loads.
const char* const WidgetSpriteMirror::mirrorName = WidgetTextureMirror::kChildName;
const char* const WidgetSpriteMirror::kMaterialPath = WidgetTextureMirror::kMaterialPath;

namespace
{
constexpr int32_t kQuadTopology = 2; // the engine's MeshTopology.Quads
// Uses the engine's own object-to-bool conversion in place of a bare pointer test, so the engine
// decides whether an object still counts as present.
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
// An empty vector gives an array of length zero, not null.
template <class T> script::ArrayOf<T> ToArray(const std::vector<T>& v)
{
    script::ArrayOf<T> out = script::ArrayOf<T>::New(int32_t(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        out[int32_t(i)] = v[i];
    return out;
}
} // namespace

// With an offset of 10, a vertex at (2, 3, 0) becomes (2, 3, 10); four vertices get indices 0, 1,
// 2, 3, which form one quad. Missing geometry or vertices give empty arrays, and missing texture
// coordinates leave only uv empty.
MirrorMeshData MirrorArrays(const UIGeometry* geometry, float depthOffset)
{
    MirrorMeshData out;
    if (geometry == nullptr || geometry->verts == nullptr)
        return out;
    // The list's size is the count in use, so it bounds the loop, not the length of the buffer.
    const int32_t n = geometry->verts->size;
    out.vertices.reserve(size_t(n));
    out.indices.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
    {
        Vector3 v = geometry->verts->buffer[i];
        v.z += depthOffset;
        out.vertices.push_back(v);
        out.indices.push_back(i);
    }
    if (geometry->uvs)
        for (int32_t i = 0; i < geometry->uvs->size; ++i)
            out.uv.push_back(geometry->uvs->buffer[i]);
    return out;
}

// The threshold itself counts as showing.
bool WidgetSpriteMirror::Shows(float effectiveAlpha)
{
    return effectiveAlpha >= kMirrorAlpha;
}

// Returns a new mesh on every call. Vertices go in before the indices that refer to them, and
// normals and bounds come last because they are computed from both.
Mesh* WidgetSpriteMirror::BuildMirrorMesh(UIWidget* widget, float depthOffset)
{
    if (!Alive(widget) || !widget->hasGeometry())
        return nullptr;
    const MirrorMeshData data = MirrorArrays(widget->meshData, depthOffset);
    Mesh* mesh = script::New<Mesh>();
    mesh->Construct();
    mesh->set_name(script::StringNew(mirrorName));
    mesh->set_vertices(ToArray(data.vertices));
    mesh->set_uv(ToArray(data.uv));
    mesh->SetIndices(ToArray(data.indices), kQuadTopology, 0);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// A widget that is not a sprite gets the same fallback text each time, so the name check in Update
// never forces a rebuild for it.
script::String* WidgetSpriteMirror::CurrentSpriteName()
{
    if (Alive(sprite))
    {
        script::String* name = sprite->get_spriteName();
        return name != nullptr ? name : script::StringNew("");
    }
    return script::StringNew("");
}

void WidgetSpriteMirror::Start()
{
    widget = get_gameObject()->GetComponent<UIWidget>();
    if (!Alive(widget))
    {
        // With no widget the mirror fields stay null too, and Update treats the component as
        // hidden.
        widget = nullptr;
        return;
    }
    // The type is checked before the cast; other widgets are still mirrored, just without a sprite
    // name.
    sprite = script::ObjectIsInstance(widget, script::ClassOf<UISprite>()) ? static_cast<UISprite*>(widget) : nullptr;
    shownSpriteName = CurrentSpriteName();
    Transform* own = get_transform();
    script::String* name = script::StringNew(mirrorName);
    Transform* child = own->Find(name);
    GameObject* go;
    // A child left from before is reused, which avoids a second one of the same name.
    if (Alive(child))
        go = child->get_gameObject();
    else
    {
        go = GameObject::New(name);
        Transform* t = go->get_transform();
        // Parenting comes first because the local position, rotation and scale below are relative
        // to the parent.
        t->set_parent(own);
        go->set_layer(get_gameObject()->get_layer());
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localRotation(Quaternion::get_identity());
        t->set_localScale(Vector3{1, 1, 1});
    }
    mirrorObject = go;
    mirrorRenderer = go->GetComponent<MeshRenderer>();
    if (!Alive(mirrorRenderer))
        mirrorRenderer = go->AddComponent<MeshRenderer>();
    if (auto* source = engine_api::CastTo<Material>(
            Resources::Load(script::StringNew(kMaterialPath), engine_api::TypeOfArgument<Material>()));
        Alive(source))
    {
        // The texture is set on a copy, so the loaded material, which others may share, keeps its
        // own.
        Material* copy = script::New<Material>();
        copy->ConstructWithMaterial(source);
        copy->SetDefaultTexture(widget->get_mainTexture());
        mirrorRenderer->set_material(copy);
    }
    mirrorFilter = go->GetComponent<MeshFilter>();
    if (!Alive(mirrorFilter))
        mirrorFilter = go->AddComponent<MeshFilter>();
    mirrorFilter->set_mesh(BuildMirrorMesh(widget, depthOffset));
    // Also hides a reused child that was active; Update turns it on.
    go->SetActive(false);
}

// While hidden, nothing is compared or rebuilt, so changes made meanwhile are picked up on the
// first visible frame. Past the early return the widget is known to be alive.
void WidgetSpriteMirror::Update()
{
    const bool visible = Alive(widget) && Shows(widget->ComputeEffectiveAlpha(0));
    if (Alive(mirrorObject) && mirrorObject->get_activeSelf() != visible)
        mirrorObject->SetActive(visible);
    if (!visible)
        return;
    Mesh* mesh = Alive(mirrorFilter) ? mirrorFilter->get_mesh() : nullptr;
    Material* material = Alive(mirrorRenderer) ? mirrorRenderer->get_material() : nullptr;
    Texture* texture = widget->get_mainTexture();
    // The vertex count catches a mesh built before the widget had geometry. A changed depthOffset
    // is not compared, so it takes effect at the next rebuild.
    const bool current = Alive(mesh) && mesh->get_vertexCount() > 0 && Alive(material) &&
                         material->GetDefaultTexture() == texture && SameOrdinal(shownSpriteName, CurrentSpriteName());
    if (!current)
        Refresh();
}

void WidgetSpriteMirror::Refresh()
{
    if (Alive(mirrorFilter))
        mirrorFilter->set_mesh(BuildMirrorMesh(widget, depthOffset));
    if (Alive(mirrorRenderer))
        if (Material* m = mirrorRenderer->get_material(); Alive(m))
            m->SetDefaultTexture(widget->get_mainTexture());
    // Recorded after the rebuild; without it a changed name would differ again on every frame.
    shownSpriteName = CurrentSpriteName();
}

// The child is a separate object and would outlive this component if only the component were
// removed.
void WidgetSpriteMirror::OnDestroy()
{
    if (Alive(mirrorObject))
        ZazavEngine::Object::DestroyImmediate(mirrorObject);
}

// The script names differ from the C++ ones, as with mFilter for mirrorFilter, so either side can
// be renamed only by editing the pair here. Only depthOffset lacks the private and not-serialized
// flags; the rest is rebuilt by Start.
void WidgetSpriteMirror::RegisterMembers(script::ClassBuilder& b)
{
    using M = WidgetSpriteMirror;
    b.Field("depthOffset", &M::depthOffset)
        .Field("mWidget", &M::widget, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mSprite", &M::sprite, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mShownSpriteName", &M::shownSpriteName, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mFilter", &M::mirrorFilter, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mRenderer", &M::mirrorRenderer, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mChild", &M::mirrorObject, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("BuildMirrorMesh", &M::BuildMirrorMesh)
        .Method("CurrentSpriteName", &M::CurrentSpriteName)
        .Method("Start", &M::Start, script::kMethodPrivate)
        .Method("Update", &M::Update, script::kMethodPrivate)
        .Method("OnDestroy", &M::OnDestroy, script::kMethodPrivate);
}
} // namespace zz::ui
