// CombineInstance: the 72-byte layout the combine binding reads, and the mesh
// setter that stores 0 for a null or destroyed mesh.

#include "engine-api/CombineInstance.h"
#include "engine-api/ValueTypes.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
class CombineInstanceTest : public engine_api_test::EngineApiTest
{
};
} // namespace

TEST_F(CombineInstanceTest, FieldsAreTheBindingsRecordAndTheMeshSetterStoresLiveIdsOnly)
{
    script::Class* k = script::ClassFromName(engine, "ZazavEngine", "CombineInstance");
    ASSERT_NE(k, nullptr);
    // The count and the names pin down the field order that native code reads.
    ASSERT_EQ(script::ClassGetFieldCount(k), 3);
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(k, 0)), "m_MeshInstanceID");
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(k, 2)), "m_Transform");

    // The offset is a static that outlives the test, so the old value is kept and put back at the
    // end.
    const int32_t saved = ZazavEngine::Object::OffsetOfInstanceIDInCPlusPlusObject;
    ZazavEngine::Object::OffsetOfInstanceIDInCPlusPlusObject = 4;
    // With an offset of 4 the ID is read 4 bytes in, which is native[1], so the live mesh gives
    // 4711.
    int32_t native[2] = {0, 4711};
    ZazavEngine::Object* mesh = NewObject<ZazavEngine::Object>();
    mesh->m_NativePtr = native;
    ZazavEngine::CombineInstance ci{};
    ci.set_mesh(mesh);
    EXPECT_EQ(ci.m_MeshInstanceID, 4711);
    mesh->m_NativePtr = nullptr; // destroyed
    ci.set_mesh(mesh);
    EXPECT_EQ(ci.m_MeshInstanceID, 0);
    // Starts from 9 so that the 0 below has to come from the setter and not from the step before.
    ci.m_MeshInstanceID = 9;
    ci.set_mesh(nullptr);
    EXPECT_EQ(ci.m_MeshInstanceID, 0);
    ci.set_subMeshIndex(3);
    EXPECT_EQ(ci.get_subMeshIndex(), 3);
    ZazavEngine::Object::OffsetOfInstanceIDInCPlusPlusObject = saved;
}
