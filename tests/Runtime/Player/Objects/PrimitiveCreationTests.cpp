/*
 * Checks the creation of primitives and game objects, and the test for a component's scripting
 * class, on top of the shared fixture. The primitive hooks are replaced with functions that write
 * down each request under the instance id of the component they received. The first test can
 * therefore tell, per component, which mesh, collider setup and material a primitive type asked
 * for. The scripting test uses the fixture's script classes instead.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/PrimitiveCreation.h"
#include "tests/Runtime/Player/Objects/PlayerObjectsTestSupport.h"

namespace
{
using PrimitiveTest = PlayerObjectsTest;

// What the stand-in mesh, physics and material modules were asked.
std::map<int32_t, std::string> g_Asked;

TEST_F(PrimitiveTest, PrimitivesHaveTheirComponentsMeshAndCollider)
{
    // The map outlives a test and the hooks append to its strings, so old text under a reused id
    // would spoil the comparisons.
    g_Asked.clear();
    // The hooks are passed by address, so the table is static and the lambdas capture nothing,
    // which lets them convert to plain function pointers. Quad gets mesh id 0 where the others get
    // 77, and its row shows that a 0 is still handed to the mesh filter.
    static const PrimitiveHooks hooks = {
        [](const char* name) -> int32_t { return std::string(name) == "Quad.fbx" ? 0 : 77; },
        [](Zazav::Component* f, int32_t mesh) { g_Asked[f->GetInstanceID()] += "mesh" + std::to_string(mesh) + ";"; },
        [](Zazav::Component* c, float h) { g_Asked[c->GetInstanceID()] += "height" + std::to_string(int(h)) + ";"; },
        [](Zazav::Component* c) { g_Asked[c->GetInstanceID()] += "fit;"; },
        [](Zazav::Component* r) { g_Asked[r->GetInstanceID()] += "material;"; }};
    SetPrimitiveHooks(&hooks);
    struct Case
    {
        int type;
        const char* name;
        const char* components;
        const char* collider;
        const char* mesh;
    };
    // An empty collider string means that no hook was called for that collider, as for the sphere.
    // Cylinder shares the capsule collider and its height of 2.
    const Case cases[] = {
        {0, "Sphere", "Transform,MeshFilter,SphereCollider,MeshRenderer", "", "mesh77;"},
        {1, "Capsule", "Transform,MeshFilter,CapsuleCollider,MeshRenderer", "height2;", "mesh77;"},
        {2, "Cylinder", "Transform,MeshFilter,CapsuleCollider,MeshRenderer", "height2;", "mesh77;"},
        {3, "Cube", "Transform,MeshFilter,BoxCollider,MeshRenderer", "fit;", "mesh77;"},
        {4, "Plane", "Transform,MeshFilter,MeshCollider,MeshRenderer", "fit;", "mesh77;"},
        {5, "Quad", "Transform,MeshFilter,MeshCollider,MeshRenderer", "fit;", "mesh0;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = CreatePrimitive(c.type);
        ASSERT_NE(go, nullptr);
        EXPECT_STREQ(go->GetName(), c.name);
        EXPECT_TRUE(go->IsActive());
        EXPECT_EQ(ComponentNames(go), c.components);
        // Indices 1, 2 and 3 are the filter, the collider and the renderer, in the order the
        // components string has just confirmed.
        EXPECT_EQ(g_Asked[go->GetComponentAtIndex(1)->GetInstanceID()], c.mesh);
        EXPECT_EQ(g_Asked[go->GetComponentAtIndex(2)->GetInstanceID()], c.collider);
        EXPECT_EQ(g_Asked[go->GetComponentAtIndex(3)->GetInstanceID()], "material;");
    }
    SetPrimitiveHooks(nullptr);

    // Types on either side of the range 0 to 5 give null, and the unchanged count shows that no
    // half-built object is left behind.
    size_t before = Object::GetLiveObjectCount();
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(Object::GetLiveObjectCount(), before);
}

TEST_F(PrimitiveTest, ANullNameGivesTheDefaultName)
{
    GameObject* go = CreateGameObject(nullptr, "Transform", nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "New Game Object");
    EXPECT_TRUE(go->IsActive());
    EXPECT_EQ(go->GetComponentCount(), 1);
}

TEST_F(PrimitiveTest, ScriptingClassTest)
{
    UseScripting();
    ScriptingClass* base = MakeClass("Base", "Game");
    ScriptingClass* derived = MakeClass("Derived", "Game", base);
    MakeScript(derived);
    // "Derived" is not a registered engine class, so it has to be found through the script hooks,
    // which is why UseScripting and MakeScript come first.
    GameObject* go = CreateGameObject("G", "Transform", "Derived", nullptr);
    Zazav::Component* script = go->GetComponentAtIndex(1);
    // A component belongs to its own class and to the parents of that class. An unrelated class, a
    // null class and a component without a script, here the Transform, all give false.
    EXPECT_TRUE(IsComponentOfScriptingClass(script, base));
    EXPECT_TRUE(IsComponentOfScriptingClass(script, derived));
    EXPECT_FALSE(IsComponentOfScriptingClass(script, MakeClass("Other")));
    EXPECT_FALSE(IsComponentOfScriptingClass(script, nullptr));
    EXPECT_FALSE(IsComponentOfScriptingClass(go->GetComponentAtIndex(0), base));
}
} // namespace
