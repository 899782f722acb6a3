// UIMeshTexture (a widget in the shape of a mesh) and WidgetTextureMirror
// (a widget's texture shown again on a hidden child quad).
#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Renderer.h"
#include "engine-api/Resources.h"
#include "engine-api/Texture.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIPanel.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Turns a mesh into widget geometry and repeats a widget's texture on a child quad. For the mesh
// widget, changes of mesh, swaps or scale pass through RebuildQuads and UseQuads into three cached
// arrays, which BuildGeometry later copies out. Texture and shader changes go straight to a draw
// call the widget has to itself, or else detach it from the panel and notify. For the mirror,
// Start must find the widget and build the quad before Update can follow the texture and toggle
// the child.
constexpr int32_t kQuadTopology = 2; // the engine's MeshTopology.Quads
bool MirrorAlive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
std::string MirrorUtf8(script::String* s)
{
    if (s == nullptr)
        return {};
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
template <class T> std::vector<T> ToVector(script::ArrayOf<T> a)
{
    std::vector<T> out;
    // A null array becomes an empty vector, so a mesh lacking one of its arrays can still be
    // handed to MeshQuads::Build.
    if (!a)
        return out;
    out.reserve(size_t(a.Length()));
    for (int32_t i = 0; i < a.Length(); ++i)
        out.push_back(a[i]);
    return out;
}
template <class T> script::ArrayOf<T> ToArray(const std::vector<T>& v)
{
    script::ArrayOf<T> out = script::ArrayOf<T>::New(int32_t(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        out[int32_t(i)] = v[i];
    return out;
}
// A dead widget or a missing texture gives an empty name, which Update passes on as having no
// texture.
script::String* TextureName(UIWidget* w)
{
    Texture* t = MirrorAlive(w) ? w->get_mainTexture() : nullptr;
    return MirrorAlive(t) ? t->get_name() : script::StringNew("");
}
} // namespace

Texture* UIMeshTexture::get_mainTexture()
{
    // The widget's own texture wins over the material's default one.
    if (MirrorAlive(texture))
        return texture;
    if (MirrorAlive(materialValue))
        return materialValue->GetDefaultTexture();
    return nullptr;
}

void UIMeshTexture::set_mainTexture(Texture* value)
{
    if (texture == value)
        return;
    // A draw call with this single widget and no material can take the new texture in place,
    // without a rebuild. pmaState stays valid here because it depends only on the material's
    // shader.
    if (MirrorAlive(ownerDrawCall) && ownerDrawCall->widgetCount == 1 && !MirrorAlive(materialValue))
    {
        texture = value;
        ownerDrawCall->set_mainTexture(value);
        return;
    }
    DetachFromPanel();
    texture = value;
    pmaState = -1;
    NotifyChanged();
}

void UIMeshTexture::set_material(Material* value)
{
    if (materialValue == value)
        return;
    DetachFromPanel();
    materialValue = value;
    // While a material is live, get_shader reads the material's shader, so the separate one is
    // dropped. If the material goes away later, the default is looked up again.
    shaderValue = nullptr;
    pmaState = -1;
    NotifyChanged();
}

Shader* UIMeshTexture::get_shader()
{
    if (MirrorAlive(materialValue))
        return materialValue->get_shader();
    // The default shader is looked up on first need and kept; a failed lookup is tried again on
    // the next call.
    if (!MirrorAlive(shaderValue))
        shaderValue = Shader::Find(script::StringNew(UITexture::kDefaultShader));
    return shaderValue;
}

void UIMeshTexture::set_shader(Shader* value)
{
    if (shaderValue == value)
        return;
    if (MirrorAlive(ownerDrawCall) && ownerDrawCall->widgetCount == 1 && !MirrorAlive(materialValue))
    {
        shaderValue = value;
        ownerDrawCall->set_shader(value);
        return;
    }
    DetachFromPanel();
    // The material must go, since get_shader would otherwise keep returning its shader instead of
    // the new one.
    materialValue = nullptr;
    shaderValue = value;
    pmaState = -1;
    NotifyChanged();
}

bool UIMeshTexture::premultipliedAlpha()
{
    // -1 means not worked out yet; afterwards 0 or 1 is kept until a setter resets it. Without a
    // live material the answer is 0.
    if (pmaState == -1)
    {
        Shader* s = MirrorAlive(materialValue) ? materialValue->get_shader() : nullptr;
        pmaState =
            MirrorAlive(s) && MirrorUtf8(s->get_name()).find(UITexture::kPremultipliedMarker) != std::string::npos;
    }
    return pmaState == 1;
}

void UIMeshTexture::set_mesh(Mesh* value)
{
    // Only the pointer is compared, so editing the vertices of the current mesh does not rebuild
    // the quads.
    if (value != meshValue)
        RebuildQuads(value);
}

void UIMeshTexture::set_swapYZ(bool value)
{
    if (value == swapYZValue)
        return;
    // The flag is stored first because RebuildQuads reads it from the member.
    swapYZValue = value;
    RebuildQuads(meshValue);
}

void UIMeshTexture::set_swapUV(bool value)
{
    if (value == swapUVValue)
        return;
    swapUVValue = value;
    RebuildQuads(meshValue);
}

void UIMeshTexture::set_meshScale(float value)
{
    if (value == meshScaleValue)
        return;
    meshScaleValue = value;
    RebuildQuads(meshValue);
}

// Remembers the mesh and rebuilds everything from it with the current swaps and scale. A dead or
// null mesh leaves the quads empty, so the old geometry is replaced by none.
void UIMeshTexture::RebuildQuads(Mesh* mesh)
{
    meshValue = mesh;
    MeshQuads quads;
    if (MirrorAlive(mesh))
        quads = MeshQuads::Build(ToVector(mesh->get_vertices()), ToVector(mesh->get_uv()),
                                 ToVector(mesh->get_colors32()), ToVector(mesh->get_triangles()), swapYZValue,
                                 swapUVValue, meshScaleValue);
    UseQuads(quads);
}

void UIMeshTexture::UseQuads(const MeshQuads& quads)
{
    quadPositions = ToArray(quads.positions);
    quadTexCoords = ToArray(quads.texCoords);
    quadColors = ToArray(quads.colors);
    int32_t w = 0, h = 0;
    quads.Extent(w, h);
    set_width(w);
    set_height(h);
    // Needed even when the extent stays the same, as after a change that touches only texture
    // coordinates or colours.
    NotifyChanged();
}

void UIMeshTexture::BuildGeometry(GrowableList<Vector3>* positions, GrowableList<Vector2>* texCoords,
                                  GrowableList<Color32>* colors)
{
    // The arrays are null until quads have been built once.
    if (!quadPositions)
        return;
    for (int32_t i = 0; i < quadPositions.Length(); ++i)
    {
        positions->Add(quadPositions[i]);
        // All three lists must grow together, so short arrays are padded: with 8 positions and 4
        // texture coordinates, vertices 4 to 7 get (0, 0). Missing colours become opaque white.
        texCoords->Add(quadTexCoords && i < quadTexCoords.Length() ? quadTexCoords[i] : Vector2{});
        colors->Add(quadColors && i < quadColors.Length() ? quadColors[i] : Color32{255, 255, 255, 255});
    }
}

void UIMeshTexture::RegisterMembers(script::ClassBuilder& b)
{
    using M = UIMeshTexture;
    // The runtime knows these fields by the strings, so renaming a C++ member must leave its
    // string alone.
    b.Field("mMesh", &M::meshValue, script::kFieldPrivate)
        .Field("mSwapYZ", &M::swapYZValue, script::kFieldPrivate)
        .Field("mSwapUV", &M::swapUVValue, script::kFieldPrivate)
        .Field("mScale", &M::meshScaleValue, script::kFieldPrivate)
        .Field("mTexture", &M::texture, script::kFieldPrivate)
        .Field("mMat", &M::materialValue, script::kFieldPrivate)
        .Field("mShader", &M::shaderValue, script::kFieldPrivate)
        .Field("mVerts", &M::quadPositions, script::kFieldPrivate)
        .Field("mUVs", &M::quadTexCoords, script::kFieldPrivate)
        .Field("mCols", &M::quadColors, script::kFieldPrivate)
        .Field("mPMA", &M::pmaState, script::kFieldPrivate)
        .Property("mesh", &M::get_mesh, &M::set_mesh);
}

void WidgetTextureMirror::Start()
{
    widget = get_gameObject()->GetComponent<UIWidget>();
    if (!MirrorAlive(widget))
    {
        // A null widget makes each later Update return at once.
        widget = nullptr;
        return;
    }
    Transform* own = get_transform();
    script::String* name = script::StringNew(kChildName);
    Transform* child = own->Find(name);
    GameObject* go;
    // An existing child of that name is reused with its transform and layer untouched; only a
    // newly made one is reset.
    if (MirrorAlive(child))
        go = child->get_gameObject();
    else
    {
        go = GameObject::New(name);
        Transform* t = go->get_transform();
        t->set_parent(own);
        go->set_layer(get_gameObject()->get_layer());
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localRotation(Quaternion::get_identity());
        t->set_localScale(Vector3{1, 1, 1});
    }
    mirrorObject = go;
    mirrorRenderer = go->GetComponent<MeshRenderer>();
    if (!MirrorAlive(mirrorRenderer))
        mirrorRenderer = go->AddComponent<MeshRenderer>();
    if (auto* source = engine_api::CastTo<Material>(Resources::Load(script::StringNew(kMaterialPath),
                                                                       engine_api::TypeOfArgument<Material>()));
        MirrorAlive(source))
    {
        // The texture is set on a copy, so the loaded material shared with other users stays
        // unchanged. If loading fails, the renderer keeps the material it has and the quad is
        // still built.
        Material* copy = script::New<Material>();
        copy->ConstructWithMaterial(source);
        copy->SetDefaultTexture(widget->get_mainTexture());
        mirrorRenderer->set_material(copy);
    }
    MeshFilter* filter = go->GetComponent<MeshFilter>();
    if (!MirrorAlive(filter))
        filter = go->AddComponent<MeshFilter>();
    Mesh* mesh = script::New<Mesh>();
    mesh->Construct();
    mesh->set_name(name);
    auto corners = widget->localCornerPoints();
    auto vertices = script::ArrayOf<Vector3>::New(4);
    // The corners are read once, and their depth is replaced by depthOffset. Update does not
    // reshape the quad.
    for (int32_t i = 0; i < 4; ++i)
        vertices[i] = Vector3{corners[i].x, corners[i].y, depthOffset};
    mesh->set_vertices(vertices);
    auto uv = script::ArrayOf<Vector2>::New(4);
    // Paired with the corners by index: lower left, upper left, upper right, lower right of the
    // texture.
    uv[0] = Vector2{0, 0}, uv[1] = Vector2{0, 1}, uv[2] = Vector2{1, 1}, uv[3] = Vector2{1, 0};
    mesh->set_uv(uv);
    auto quad = script::ArrayOf<int32_t>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        quad[i] = i;
    // The indices 0 to 3 form one quad and refer to the vertices, which therefore have to be set
    // before.
    mesh->SetIndices(quad, kQuadTopology, 0);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    filter->set_mesh(mesh);
    shownTextureName = TextureName(widget);
    // The child starts hidden, and Update decides when it appears.
    go->SetActive(false);
}

void WidgetTextureMirror::Update()
{
    if (!MirrorAlive(widget))
        return;
    script::String* name = TextureName(widget);
    // A texture change is noticed by the text of its name, not by pointer, so two textures of the
    // same name count as one.
    if (MirrorUtf8(name) != MirrorUtf8(shownTextureName))
    {
        shownTextureName = name;
        if (MirrorAlive(mirrorRenderer))
            if (Material* m = mirrorRenderer->get_material(); MirrorAlive(m))
                m->SetDefaultTexture(widget->get_mainTexture());
    }
    if (!MirrorAlive(mirrorObject))
        return;
    const bool show = MirrorShows(widget->ComputeEffectiveAlpha(0), !MirrorUtf8(shownTextureName).empty());
    // SetActive is called only when the state differs, not on every frame. This component sits on
    // the parent, so hiding the child does not stop Update.
    if (mirrorObject->get_activeSelf() != show)
        mirrorObject->SetActive(show);
}

void WidgetTextureMirror::RegisterMembers(script::ClassBuilder& b)
{
    using M = WidgetTextureMirror;
    // Start and Update are registered by name so that the runtime can find them.
    b.Field("depthOffset", &M::depthOffset)
        .Field("mTextureName", &M::shownTextureName, script::kFieldPrivate)
        .Field("mWidget", &M::widget, script::kFieldPrivate)
        .Field("mRenderer", &M::mirrorRenderer, script::kFieldPrivate)
        .Field("mChild", &M::mirrorObject, script::kFieldPrivate)
        .Method("Start", &M::Start, script::kMethodPrivate)
        .Method("Update", &M::Update, script::kMethodPrivate);
}
} // namespace zz::ui
