// The texture and sprite mirrors' Start and Update over the fake scene, with
// fakes of the engine's meshes, filters, renderers, materials and resources
// that keep what they are given: the child made once under the widget on
// its layer, its copied material showing the widget's texture, the mesh at
// the depth offset, hidden until the widget is nearly opaque, and rebuilt
// only when the sprite name or texture changes.
#include <map>
#include <string>

#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Renderer.h"
#include "engine-api/Texture.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "tests/ui-toolkit/MaterialCopyFake.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/WidgetSpriteMirror.h"

namespace mirror_test
{
using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Material;
using ZazavEngine::Mesh;
using ZazavEngine::Texture;
using ZazavEngine::Transform;
using Scene = game_test::FakeUnitScene;

// The tables are static because the fakes are lambdas without captures, passed as plain function
// pointers, and can reach no fixture member. Keys are object addresses, so Reset must run before
// each test: a stale entry could otherwise answer for a new object at the same address.
struct MeshFakes
{
    static inline std::map<script::Object*, Texture*> textures;    // material: its main texture
    static inline std::map<script::Object*, Material*> materials;  // renderer: its material
    static inline std::map<script::Object*, Mesh*> meshes;         // filter: its mesh
    static inline std::map<script::Object*, int32_t> vertexCounts; // mesh: its vertex count
    static inline std::map<script::Object*, float> firstZ;         // mesh: z of its first vertex
    // Counts meshes constructed since Reset; the tests read it as the number of rebuilds.
    static inline int created = 0;
    static inline Material* resource = nullptr;
    static void Reset()
    {
        textures.clear(), materials.clear(), meshes.clear(), vertexCounts.clear(), firstZ.clear();
        created = 0;
        resource = nullptr;
    }
};

// Adds the rendering side to the layout world: each engine call a mirror makes writes to MeshFakes
// or the scene, and the tests then compare those tables with the widget's state.
class MirrorTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        MeshFakes::Reset();
        using M = MeshFakes;
        script::AddInternalCall("ZazavEngine.Transform::set_parentInternal(ZazavEngine.Transform)",
                                +[](Transform* t, Transform* parent)
                                {
                                    Scene::parents[t] = parent;
                                    // The key holds the child's name at the moment of parenting,
                                    // so an object must be named before it gets its parent for
                                    // Child to find it.
                                    Scene::children[{parent, Scene::names[t]}] = t;
                                });
        script::AddInternalCall("ZazavEngine.GameObject::get_activeSelf()", +[](GameObject* go) -> int32_t {
            auto it = Scene::active.find(go);
            return it == Scene::active.end() || it->second ? 1 : 0;
        });
        // Path and type are ignored: any load returns the one resource material, which lets a test
        // tell the original from its copy.
        script::AddInternalCall("ZazavEngine.Resources::Load(System.String,System.Type)",
                                +[](script::String*, script::Object*) -> ZazavEngine::Object* { return M::resource; });
        ui_test::MaterialCopyFake::Install();
        // Every property name gets the same id and the texture calls below ignore it, so a
        // material has a single texture slot here.
        script::AddInternalCall("ZazavEngine.Shader::PropertyToID(System.String)",
                                +[](script::String*) -> int32_t { return 7; });
        script::AddInternalCall("ZazavEngine.Material::SetTexture(System.Int32,ZazavEngine.Texture)",
                                +[](Material* m, int32_t, Texture* t) { M::textures[m] = t; });
        script::AddInternalCall("ZazavEngine.Material::GetTexture(System.Int32)",
                                +[](Material* m, int32_t) -> Texture* { return M::textures[m]; });
        script::AddInternalCall("ZazavEngine.Renderer::set_material(ZazavEngine.Material)",
                                +[](ZazavEngine::Renderer* r, Material* m) { M::materials[r] = m; });
        // Hands back the very material that was set, with no copy on access, so a test can compare
        // pointers.
        script::AddInternalCall("ZazavEngine.Renderer::get_material()",
                                +[](ZazavEngine::Renderer* r) -> Material* { return M::materials[r]; });
        script::AddInternalCall("ZazavEngine.MeshFilter::set_mesh(ZazavEngine.Mesh)",
                                +[](ZazavEngine::MeshFilter* f, Mesh* mesh) { M::meshes[f] = mesh; });
        script::AddInternalCall("ZazavEngine.MeshFilter::get_mesh()",
                                +[](ZazavEngine::MeshFilter* f) -> Mesh* { return M::meshes[f]; });
        script::AddInternalCall("ZazavEngine.Mesh::Internal_Create(ZazavEngine.Mesh)", +[](Mesh* mesh) {
            // Keeps the mesh alive in the scene, since MeshFakes holds only bare pointers to it.
            Scene::Keep(mesh);
            ++M::created;
        });
        script::AddInternalCall("ZazavEngine.Mesh::SetArrayForChannelImpl(ZazavEngine.Mesh/InternalShaderChannel,"
                                "ZazavEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                                +[](Mesh* mesh, int32_t channel, int32_t, int32_t, script::Array* a, int32_t count) {
                                    // Only channel 0 is recorded, as its array is the one read as
                                    // Vector3 positions. Letting other channels through would
                                    // overwrite the vertex count and read their data as the wrong
                                    // type.
                                    if (channel != 0)
                                        return;
                                    M::vertexCounts[mesh] = count;
                                    // An empty array has no first vertex to read, so the count
                                    // becomes 0 and the stored z stays untouched.
                                    if (count > 0)
                                        M::firstZ[mesh] = static_cast<ZazavEngine::Vector3*>(a->Data())->z;
                                });
        script::AddInternalCall("ZazavEngine.Mesh::SetIndicesImpl(System.Int32,ZazavEngine.MeshTopology,System.Array,"
                                "System.Int32,System.Boolean)",
                                +[](Mesh*, int32_t, int32_t, script::Array*, int32_t, int32_t) -> int32_t { return 1; });
        script::AddInternalCall("ZazavEngine.Mesh::get_canAccess()", +[](Mesh*) { return int32_t(1); });
        script::AddInternalCall("ZazavEngine.Mesh::get_subMeshCount()", +[](Mesh*) { return int32_t(1); });
        script::AddInternalCall("ZazavEngine.Mesh::RecalculateNormals()", +[](Mesh*) {});
        script::AddInternalCall("ZazavEngine.Mesh::RecalculateBounds()", +[](Mesh*) {});
        script::AddInternalCall("ZazavEngine.Mesh::get_vertexCount()",
                                +[](Mesh* mesh) -> int32_t { return M::vertexCounts[mesh]; });
        // Clears the native pointer but leaves the object's memory alone, so a test can still hold
        // a destroyed object and ask whether it counts as alive.
        script::AddInternalCall("ZazavEngine.Object::DestroyImmediate(ZazavEngine.Object,System.Boolean)",
                                +[](ZazavEngine::Object* o, int32_t) { o->m_NativePtr = nullptr; });
        // Must follow Reset, which sets the resource back to null.
        MeshFakes::resource = Live<Material>();
        texture = Live<ZazavEngine::Texture2D>();
        Scene::names[texture] = "white";
    }
    // Finds the mirror's child by the widget's transform and the fixed child name, or gives null
    // when no child was made. The sprite test uses it too, so both mirrors must name their child
    // alike.
    Transform* Child(GameObject* go)
    {
        auto it = Scene::children.find({Scene::transformOf[go], WidgetTextureMirror::kChildName});
        return it != Scene::children.end() ? it->second : nullptr;
    }
    // Meant for a widget whose child exists; without one the lookup would use null as its key.
    GameObject* ChildObject(GameObject* go) { return Scene::objectOf[Child(go)]; }
    // An object with no entry counts as active, the same rule as the get_activeSelf fake, so the
    // test and the mirror agree on it.
    static bool Active(GameObject* go)
    {
        auto it = Scene::active.find(go);
        return it == Scene::active.end() || it->second;
    }
    ZazavEngine::Texture2D* texture = nullptr;
};

TEST_F(MirrorTest, TheTextureMirrorShowsItsWidgetsTextureWhileNearlyOpaque)
{
    UITexture* widget = Widget<UITexture>("Swatch");
    GameObject* go = widget->get_gameObject();
    // Set before Start, because the child takes over the widget's layer when it is made.
    Scene::layers[go] = 5;
    widget->texture = texture;
    auto* mirror = Scene::Add<WidgetTextureMirror>(go);
    mirror->Start();
    Transform* child = Child(go);
    ASSERT_NE(child, nullptr);
    GameObject* childObject = ChildObject(go);
    EXPECT_EQ(Scene::parents[child], Scene::transformOf[go]);
    EXPECT_EQ(Scene::layers[childObject], 5);
    // Start leaves the child hidden; showing it is up to Update, which looks at the alpha.
    EXPECT_FALSE(Active(childObject));
    Material* copy = MeshFakes::materials[mirror->mirrorRenderer];
    ASSERT_NE(copy, nullptr);
    // The mirror must draw with a copy: setting the texture on the loaded resource would change it
    // for every other user.
    EXPECT_NE(copy, MeshFakes::resource);
    EXPECT_EQ(MeshFakes::textures[copy], texture);
    ASSERT_EQ(MeshFakes::created, 1);
    // One mesh was created and one filter holds it, so the first entry is the mirror's. A plain
    // texture is a single quad of 4 vertices, and z is 10 although the test sets no offset, so
    // that is the default.
    Mesh* mesh = MeshFakes::meshes.begin()->second;
    EXPECT_EQ(MeshFakes::vertexCounts[mesh], 4);
    EXPECT_EQ(MeshFakes::firstZ[mesh], 10);

    // The cases pin the threshold from both sides: 249/255 is about 0.976 and hides the child,
    // 250/255 is about 0.9804 and shows it. Shown and hidden alternate, so each Update has to
    // change the state and a mirror that does nothing would fail.
    const struct
    {
        float alpha;
        bool shown;
    } cases[] = {{1.0f, true}, {249.0f / 255.0f, false}, {250.0f / 255.0f, true}, {0.0f, false}};
    for (const auto& c : cases)
    {
        widget->set_alpha(c.alpha);
        mirror->Update();
        EXPECT_EQ(Active(childObject), c.shown) << c.alpha;
    }
    // A new texture reaches the copied material.
    auto* other = Live<ZazavEngine::Texture2D>();
    Scene::names[other] = "other";
    widget->texture = other;
    mirror->Update();
    // Checked on the copy taken earlier, so the mirror has to update that material; putting the
    // new texture on a fresh one would fail here.
    EXPECT_EQ(MeshFakes::textures[copy], other);
    // A second Start finds the child instead of making another.
    const size_t objects = Scene::created.size();
    mirror->Start();
    EXPECT_EQ(Scene::created.size(), objects);
}

TEST_F(MirrorTest, TheSpriteMirrorRebuildsOnlyForANewSpriteNameOrTexture)
{
    UIAtlas* atlas = Live<UIAtlas>();
    atlas->material = Live<Material>();
    atlas->pmaState = 0; // known: no shader to ask
    // The atlas has no texture of its own here: it is reached through the atlas material, whose
    // slot the GetTexture fake reads from this table.
    MeshFakes::textures[atlas->material] = texture;
    // The two records differ in name alone, so a rebuild after switching between them can only
    // come from the name.
    for (const char* name : {"frame", "other"})
    {
        UISpriteRecord* r = UISpriteRecord::New();
        keep.emplace_back(r);
        r->name = script::StringNew(name);
        // A border of 8 on each side of a 24 by 24 sprite leaves an 8 by 8 centre, so slicing
        // gives 3 columns by 3 rows, 9 quads of 4 vertices.
        r->SetRect(0, 0, 24, 24);
        r->SetBorder(8, 8, 8, 8);
        atlas->get_spriteList()->Add(r);
    }
    UISprite* sprite = Widget<UISprite>("Frame");
    sprite->set_spriteName("frame");
    sprite->set_atlas(atlas);
    sprite->set_type(SpriteType::Sliced);
    sprite->widthValue = 150;
    sprite->heightValue = 120;
    // The test makes no panel to fill the sprite's buffers, so they are built by hand, and before
    // Start, which makes the mirror's mesh.
    sprite->BuildGeometryFor(24, 24, sprite->meshData->verts, sprite->meshData->uvs, sprite->meshData->cols);
    GameObject* go = sprite->get_gameObject();
    auto* mirror = Scene::Add<WidgetSpriteMirror>(go);
    // Must be set before Start, as the offset goes into the vertices when the mesh is built; the
    // first z of 4 below shows it.
    mirror->depthOffset = 4;
    mirror->Start();
    EXPECT_EQ(mirror->sprite, sprite);
    EXPECT_EQ(game_test::Utf8(mirror->shownSpriteName), "frame");
    ASSERT_EQ(MeshFakes::created, 1);
    Mesh* mesh = MeshFakes::meshes[mirror->mirrorFilter];
    EXPECT_EQ(MeshFakes::vertexCounts[mesh], 36); // 9 sliced quads
    EXPECT_EQ(MeshFakes::firstZ[mesh], 4);
    EXPECT_FALSE(Active(ChildObject(go)));

    mirror->Update();
    EXPECT_TRUE(Active(ChildObject(go)));
    EXPECT_EQ(MeshFakes::created, 1); // same name and texture: kept
    sprite->set_spriteName("other");
    mirror->Update();
    // A rebuild makes a new Mesh instead of refilling the old one, which is why the creation count
    // shows it.
    EXPECT_EQ(MeshFakes::created, 2);
    EXPECT_EQ(game_test::Utf8(mirror->shownSpriteName), "other");
    // Hidden at 0.98: no rebuild either.
    sprite->set_alpha(0.98f);
    // The name changes while the sprite is faded out, so a rebuild would be due if visibility were
    // not tested first; the count staying at 2 proves the order.
    sprite->set_spriteName("frame");
    mirror->Update();
    EXPECT_FALSE(Active(ChildObject(go)));
    EXPECT_EQ(MeshFakes::created, 2);
    // Fetched before OnDestroy so that the check afterwards does not depend on the scene's lookup
    // tables.
    GameObject* child = ChildObject(go);
    mirror->OnDestroy();
    EXPECT_FALSE(ZazavEngine::Object::op_Implicit(child));
}

// Both mirrors sit on an object with no widget, so Start and Update must each cope with finding
// none: no child, no mesh and no crash.
TEST_F(MirrorTest, WithoutAWidgetTheMirrorsDoNothing)
{
    GameObject* go = Scene::NewObject("Bare");
    auto* sprites = Scene::Add<WidgetSpriteMirror>(go);
    auto* textures = Scene::Add<WidgetTextureMirror>(go);
    sprites->Start();
    textures->Start();
    sprites->Update();
    textures->Update();
    EXPECT_EQ(Child(go), nullptr);
    EXPECT_EQ(MeshFakes::created, 0);
    EXPECT_EQ(WidgetSpriteMirror::BuildMirrorMesh(nullptr, 10), nullptr);
}
} // namespace mirror_test
