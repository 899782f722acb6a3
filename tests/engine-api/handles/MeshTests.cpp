// Meshes: the readability and submesh checks before every index and channel
// call, the channel numbers, formats and dimensions each property uses, and
// the empty-array fallbacks.

#include <functional>

#include "engine-api/Mesh.h"
#include "tests/engine-api/handles/HandleFakes.h"

using namespace handles_test;
using engine_api_test::ClassNameOf;
using engine_api_test::Raised;
using ZazavEngine::Mesh;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

namespace
{
class MeshTest : public HandleApiTest
{
protected:
    void SetUp() override
    {
        HandleApiTest::SetUp();
        mesh = Wrapper<Mesh>();
        // Must follow the base SetUp, which resets the count to 1. With two submeshes, 0 and 1 are
        // valid and 2 is the first index out of range.
        Script().subMeshCount = 2;
    }
    // Clears the log, runs the call and returns a copy of what it logged, so lines from building
    // the mesh or an earlier step never mix in. Checks inside the passed function still count
    // towards the test.
    std::vector<std::string> Run(const std::function<void()>& call)
    {
        Calls().clear();
        call();
        return Calls();
    }
    Mesh* mesh = nullptr;
};
} // namespace

TEST_F(MeshTest, ChannelTablesAndTheirArgumentErrors)
{
    // The channel is the UV index plus 3, so index 2 maps to channel 5. Indices 4 and -1 lie just
    // outside the range and must raise.
    struct
    {
        int32_t index;
        int32_t channel; // -1: raises
    } uvs[] = {{0, 3}, {2, 5}, {3, 6}, {4, -1}, {-1, -1}};
    for (const auto& c : uvs)
    {
        if (c.channel >= 0)
            EXPECT_EQ(Mesh::GetUVChannel(c.index), c.channel);
        else
            EXPECT_EQ(ClassNameOf(Raised([&] { Mesh::GetUVChannel(c.index); })), "System.ArgumentException") << c.index;
    }
    // Indexed by channel: 3 for positions and normals, 4 for colours, 2 for the four UV channels 3
    // to 6, and 4 for tangents at 7. These are defaults; colors32 passes dimension 1 on channel 2
    // instead.
    const int32_t dimensions[] = {3, 3, 4, 2, 2, 2, 2, 4};
    for (int32_t channel = 0; channel < 8; ++channel)
        EXPECT_EQ(Mesh::DefaultDimensionForChannel(channel), dimensions[channel]);
    // 8 and -1 are the nearest values on either side of the eight channels the loop above covers.
    EXPECT_EQ(ClassNameOf(Raised([] { Mesh::DefaultDimensionForChannel(8); })), "System.ArgumentException");
    EXPECT_EQ(ClassNameOf(Raised([] { Mesh::DefaultDimensionForChannel(-1); })), "System.ArgumentException");
}

TEST_F(MeshTest, SubmeshIndexOperationsAcrossMeshStates)
{
    // Six elements, unlike the three the fake getters return, so a count in the log can be traced
    // to this array.
    auto ints = script::ArrayOf<int32_t>::New(6);
    // The expected lists fix the order of the checks. Readability comes first and stops everything
    // else when it fails. A negative index is rejected before the submesh count is asked for,
    // while index 2 is rejected only after it. The whole-mesh properties pass -1 to the native
    // call and skip the index check.
    struct Case
    {
        const char* what;
        bool canAccess;
        std::function<void(Mesh*)> call;
        std::vector<std::string> expected;
    } cases[] = {
        {"GetTriangles in range", true, [](Mesh* m) { EXPECT_EQ(m->GetTriangles(1).Length(), 3); },
         {"get_canAccess", "get_subMeshCount", "GetTrianglesImpl 1"}},
        {"GetTriangles at count", true, [](Mesh* m) { EXPECT_EQ(m->GetTriangles(2).Length(), 0); },
         {"get_canAccess", "get_subMeshCount", "PrintErrorBadSubmeshIndexTriangles"}},
        {"GetTriangles -1", true, [](Mesh* m) { EXPECT_EQ(m->GetTriangles(-1).Length(), 0); },
         {"get_canAccess", "PrintErrorBadSubmeshIndexTriangles"}},
        {"SetTriangles bad", true, [&](Mesh* m) { m->SetTriangles(ints, 5); },
         {"get_canAccess", "get_subMeshCount", "PrintErrorBadSubmeshIndexTriangles"}},
        {"SetTriangles good", true, [&](Mesh* m) { m->SetTriangles(ints, 0, false); },
         {"get_canAccess", "get_subMeshCount", "SetTrianglesImpl 0 array 6 0"}},
        {"SetTriangles null", true, [](Mesh* m) { m->SetTriangles(script::ArrayOf<int32_t>(), 0); },
         {"get_canAccess", "get_subMeshCount", "SetTrianglesImpl 0 <null> 0 1"}},
        {"SetTriangles list", true, [](Mesh* m) {
             // The fake extraction returns eight slots for this two-item list, so "array 2" in the
             // expected line proves that the count comes from the list and not from the array.
             auto* list = script::List<int32_t>::New();
             list->Add(1);
             list->Add(2);
             m->SetTriangles(list, 1);
         },
         {"get_canAccess", "get_subMeshCount", "ExtractArrayFromList list", "SetTrianglesImpl 1 array 2 1"}},
        {"GetIndices bad", true, [](Mesh* m) { EXPECT_EQ(m->GetIndices(7).Length(), 0); },
         {"get_canAccess", "get_subMeshCount", "PrintErrorBadSubmeshIndexIndices"}},
        {"SetIndices null", true, [](Mesh* m) { m->SetIndices(script::ArrayOf<int32_t>(), 3, 1); },
         {"get_canAccess", "get_subMeshCount", "SetIndicesImpl 1 3 <null> 0 1"}},
        {"set_triangles", true, [&](Mesh* m) { m->set_triangles(ints); },
         {"get_canAccess", "SetTrianglesImpl -1 array 6 1"}},
        {"get_triangles", true, [](Mesh* m) { EXPECT_EQ(m->get_triangles().Length(), 3); },
         {"get_canAccess", "GetTrianglesImpl -1"}},
        {"get_triangles unreadable", false, [](Mesh* m) { EXPECT_EQ(m->get_triangles().Length(), 0); },
         {"get_canAccess", "PrintErrorCantAccessMeshForIndices"}},
        {"set_triangles unreadable", false, [&](Mesh* m) { m->set_triangles(ints); },
         {"get_canAccess", "PrintErrorCantAccessMeshForIndices"}},
        {"GetTriangles unreadable", false, [](Mesh* m) { EXPECT_EQ(m->GetTriangles(0).Length(), 0); },
         {"get_canAccess", "PrintErrorCantAccessMeshForIndices"}},
        {"SetIndices unreadable", false, [&](Mesh* m) { m->SetIndices(ints, 0, 0); },
         {"get_canAccess", "PrintErrorCantAccessMeshForIndices"}},
    };
    for (const Case& c : cases)
    {
        // Set for each case, so an unreadable case does not affect the ones after it.
        Script().canAccess = c.canAccess;
        EXPECT_EQ(Run([&] { c.call(mesh); }), c.expected) << c.what;
    }
}

TEST_F(MeshTest, ChannelPropertiesUseTheirChannelFormatAndDimension)
{
    struct Case
    {
        const char* what;
        std::function<void(Mesh*)> call;
        // The arguments in order: channel, format, dimension, array and count. A null array is
        // still passed on, with a count of 0, as the normals case shows.
        const char* expected;
    } sets[] = {
        {"vertices", [](Mesh* m) { m->set_vertices(script::ArrayOf<Vector3>::New(4)); }, "0 0 3 array 4"},
        {"normals", [](Mesh* m) { m->set_normals(script::ArrayOf<Vector3>()); }, "1 0 3 <null> 0"},
        {"tangents", [](Mesh* m) { m->set_tangents(script::ArrayOf<ZazavEngine::Vector4>::New(2)); }, "7 0 4 array 2"},
        {"uv", [](Mesh* m) { m->set_uv(script::ArrayOf<Vector2>::New(1)); }, "3 0 2 array 1"},
        {"uv2", [](Mesh* m) { m->set_uv2(script::ArrayOf<Vector2>::New(1)); }, "4 0 2 array 1"},
        {"colors", [](Mesh* m) { m->set_colors(script::ArrayOf<ZazavEngine::Color>::New(1)); }, "2 0 4 array 1"},
        {"colors32", [](Mesh* m) { m->set_colors32(script::ArrayOf<ZazavEngine::Color32>::New(5)); }, "2 2 1 array 5"},
    };
    for (const Case& c : sets)
        EXPECT_EQ(Run([&] { c.call(mesh); }),
                  (std::vector<std::string>{"get_canAccess", std::string("SetArrayForChannelImpl ") + c.expected}))
            << c.what;

    // Reading takes one more step than writing: after the readability check the wrapper asks
    // whether the channel exists, and only then fetches it. The length of 3 comes from the fake.
    EXPECT_EQ(Run([&] { EXPECT_EQ(mesh->get_colors32().Length(), 3); }),
              (std::vector<std::string>{"get_canAccess", "HasChannel 2", "GetAllocArrayFromChannelImpl 2 2 1"}));
    EXPECT_EQ(Run([&] { EXPECT_EQ(mesh->get_uv2().Length(), 3); }),
              (std::vector<std::string>{"get_canAccess", "HasChannel 4", "GetAllocArrayFromChannelImpl 4 0 2"}));
}

TEST_F(MeshTest, MissingOrUnreadableChannelsReadAsEmptyArrays)
{
    Script().hasChannel = false;
    // Starts out null, so the later truth check shows that the getter returned a real empty array
    // and not a null one.
    script::ArrayOf<Vector3> normals;
    // A missing channel is not an error: the log has no fetch and no error line.
    EXPECT_EQ(Run([&] { normals = mesh->get_normals(); }), (std::vector<std::string>{"get_canAccess", "HasChannel 1"}));
    ASSERT_TRUE(normals);
    EXPECT_EQ(normals.Length(), 0);

    // The channel is still marked as missing here, yet "HasChannel" does not appear in the log,
    // because the readability check comes first and ends the call.
    Script().canAccess = false;
    script::ArrayOf<Vector2> uv2;
    EXPECT_EQ(Run([&] { uv2 = mesh->get_uv2(); }),
              (std::vector<std::string>{"get_canAccess", "PrintErrorCantAccessMesh 4"}));
    ASSERT_TRUE(uv2);
    EXPECT_EQ(uv2.Length(), 0);
    // A write to an unreadable mesh stops at the same check, and the error call names the channel,
    // 0 for vertices.
    EXPECT_EQ(Run([&] { mesh->set_vertices(script::ArrayOf<Vector3>::New(1)); }),
              (std::vector<std::string>{"get_canAccess", "PrintErrorCantAccessMesh 0"}));
}

TEST_F(MeshTest, UVSetsOutsideTheFourLogOnceAndCallNothing)
{
    auto* uvs = script::List<Vector2>::New();
    uvs->Add(Vector2{1, 2});
    // The nearest values on either side of the valid sets 0 to 3.
    for (int32_t set : {4, -1})
    {
        // Emptied on each pass, so the size check below counts the messages of this set alone.
        engine_api_test::g_EngineLog.clear();
        EXPECT_TRUE(Run([&] { mesh->SetUVs(set, uvs); }).empty()) << set;
        // An assertion that stops the test, because the next lines read element 0 and need it to
        // exist.
        ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u) << set;
        EXPECT_EQ(engine_api_test::g_EngineLog[0].type, 0);
        EXPECT_EQ(engine_api_test::g_EngineLog[0].text, Mesh::kBadUVSetError);
    }
    // The list is unpacked before the readability check here, the reverse of the order in
    // SetTriangles. Set 2 goes to channel 5, and the count of 1 is the list's own, not the eight
    // slots of the extracted array.
    EXPECT_EQ(Run([&] { mesh->SetUVs(2, uvs); }),
              (std::vector<std::string>{"ExtractArrayFromList list", "get_canAccess", "SetArrayForChannelImpl 5 0 2 array 1"}));
    // A null list is not rejected: it becomes a null array with a count of 0 and still reaches the
    // native call on channel 4.
    EXPECT_EQ(Run([&] { mesh->SetUVs(1, nullptr); }),
              (std::vector<std::string>{"ExtractArrayFromList <null>", "get_canAccess", "SetArrayForChannelImpl 4 0 2 <null> 0"}));
}
