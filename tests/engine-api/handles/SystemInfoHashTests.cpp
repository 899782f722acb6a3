// System information, quality, profiler and VR settings forward each member
// as one call; Hash128's managed equality and hashing, and its text form
// through the real binding.

#include <functional>

#include "engine-api/CommonClasses.h"
#include "engine-api/SystemInfo.h"
#include "tests/engine-api/handles/HandleFakes.h"

using namespace handles_test;
using engine_api_test::Utf8;
using ZazavEngine::Hash128;
using ZazavEngine::QualitySettings;
using ZazavEngine::SystemInfo;
using ZazavEngine::Profiling::Profiler;
using ZazavEngine::VR::VRSettings;

namespace
{
// An empty fixture that names the suite. The tests under it are mostly about static members and
// value types, so there is no state to prepare.
class StaticFacilityTest : public HandleApiTest
{
};
} // namespace

TEST_F(StaticFacilityTest, EveryMemberIsOneCallWithItsAnswer)
{
    // Text members are expected to return their own name, so a getter wired to its neighbour fails
    // on the value and on the record. Where the expected answer is 0 or false, the recorded name
    // carries most of the proof.
    struct Case
    {
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {[] { EXPECT_EQ(Utf8(SystemInfo::get_operatingSystem()), "get_operatingSystem"); }, "get_operatingSystem"},
        {[] { EXPECT_EQ(SystemInfo::get_operatingSystemFamily(), 0); }, "get_operatingSystemFamily"},
        {[] { EXPECT_EQ(SystemInfo::get_processorFrequency(), 0); }, "get_processorFrequency"},
        {[] { EXPECT_EQ(SystemInfo::get_processorCount(), 6); }, "get_processorCount"},
        {[] { EXPECT_EQ(SystemInfo::get_systemMemorySize(), 2048); }, "get_systemMemorySize"},
        {[] { EXPECT_EQ(SystemInfo::get_graphicsShaderLevel(), 35); }, "get_graphicsShaderLevel"},
        {[] { EXPECT_TRUE(SystemInfo::get_supportsImageEffects()); }, "get_supportsImageEffects"},
        {[] { EXPECT_FALSE(SystemInfo::get_supportsComputeShaders()); }, "get_supportsComputeShaders"},
        {[] { EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(22)); }, "SupportsRenderTextureFormat 22"},
        {[] { EXPECT_EQ(Utf8(SystemInfo::get_deviceUniqueIdentifier()), "get_deviceUniqueIdentifier"); },
         "get_deviceUniqueIdentifier"},
        {[] { EXPECT_EQ(Utf8(SystemInfo::get_deviceName()), "get_deviceName"); }, "get_deviceName"},
        {[] { EXPECT_EQ(Utf8(SystemInfo::get_deviceModel()), "get_deviceModel"); }, "get_deviceModel"},
        {[] { EXPECT_EQ(SystemInfo::get_deviceType(), 1); }, "get_deviceType"},
        {[] { EXPECT_EQ(QualitySettings::GetQualityLevel(), 2); }, "GetQualityLevel"},
        {[] { QualitySettings::SetQualityLevel(3, true); }, "SetQualityLevel 3 1"},
        {[] { EXPECT_EQ(QualitySettings::get_activeColorSpace(), 1); }, "get_activeColorSpace"},
        {[] { EXPECT_TRUE(Profiler::get_supported()); }, "get_supported"},
        {[] { Profiler::set_enabled(true); }, "set_enabled 1"},
        {[] { EXPECT_EQ(Profiler::GetRuntimeMemorySize(nullptr), 7); }, "GetRuntimeMemorySize <null>"},
        // Unsigned figures above 2^31 arrive whole.
        {[] { EXPECT_EQ(Profiler::GetMonoHeapSize(), 4000000000u); }, "GetMonoHeapSize"},
        {[] { EXPECT_EQ(Profiler::GetMonoUsedSize(), 4000000000u); }, "GetMonoUsedSize"},
        {[] { EXPECT_EQ(Profiler::GetTotalAllocatedMemory(), 4000000000u); }, "GetTotalAllocatedMemory"},
        {[] { EXPECT_EQ(Profiler::GetTotalUnusedReservedMemory(), 4000000000u); }, "GetTotalUnusedReservedMemory"},
        {[] { EXPECT_EQ(Profiler::GetTotalReservedMemory(), 4000000000u); }, "GetTotalReservedMemory"},
        {[] { EXPECT_FALSE(VRSettings::get_enabled()); }, "VRSettings.get_enabled"},
    };
    for (const Case& c : cases)
    {
        // Each row starts from an empty record, since the comparison below demands exactly one
        // entry.
        Calls().clear();
        c.call();
        EXPECT_EQ(Calls(), std::vector<std::string>{c.expected}) << c.expected;
    }
}

// These names are strings looked up at run time, so renaming a member in C++ would not be caught
// by the compiler. This test is what notices it.
TEST_F(StaticFacilityTest, MembersAreReachableByTheirManagedNames)
{
    struct Case
    {
        const char* nameSpace;
        const char* name;
        const char* method;
        // The receiver is not counted: ToString on an instance has 0 parameters, while the static
        // op_Equality has 2.
        int parameters;
    } cases[] = {
        {"ZazavEngine", "SystemInfo", "get_deviceModel", 0},
        {"ZazavEngine", "SystemInfo", "SupportsRenderTextureFormat", 1},
        {"ZazavEngine", "QualitySettings", "SetQualityLevel", 2},
        {"ZazavEngine", "QualitySettings", "get_activeColorSpace", 0},
        {"ZazavEngine.Profiling", "Profiler", "set_enabled", 1},
        {"ZazavEngine.Profiling", "Profiler", "GetTotalReservedMemory", 0},
        {"ZazavEngine.VR", "VRSettings", "get_enabled", 0},
        {"ZazavEngine", "Hash128", "ToString", 0},
        {"ZazavEngine", "Hash128", "op_Equality", 2},
    };
    for (const Case& c : cases)
    {
        script::Class* klass = EngineClass(c.nameSpace, c.name);
        // A missing class ends the test, because the lookup below needs one. A missing method only
        // fails its own row, and the remaining rows still run.
        ASSERT_NE(klass, nullptr) << c.name;
        EXPECT_NE(script::ClassGetMethodFromName(klass, c.method, c.parameters), nullptr) << c.name << "::" << c.method;
    }
}

TEST_F(StaticFacilityTest, HashEqualityAndHashCodeAreManaged)
{
    const Hash128 h = Hash128::New(1, 2, 4, 8);
    // Each word is a different single bit, so 15 needs all four of them; without the last word the
    // result would be 7.
    EXPECT_EQ(h.GetHashCode(), 15);
    // The highest bit survives into the signed result, so the expected value is -2147483647.
    EXPECT_EQ(Hash128::New(0x80000000u, 0, 0, 1).GetHashCode(), int32_t(0x80000001u)); // signed reading
    EXPECT_TRUE(Hash128::op_Equality(h, Hash128::New(1, 2, 4, 8)));
    // Only the last word differs, 8 against 9, so a comparison that stopped after three words
    // would fail here.
    EXPECT_FALSE(Hash128::op_Equality(h, Hash128::New(1, 2, 4, 9)));

    // Boxing takes the address of a value that is not const, hence the copy of h.
    Hash128 same = h;
    EXPECT_TRUE(h.Equals(script::Box(script::ClassOf<Hash128>(), &same)));
    Hash128 other = Hash128::New(1, 2, 4, 0);
    EXPECT_FALSE(h.Equals(script::Box(script::ClassOf<Hash128>(), &other)));
    // Null is an ordinary unequal value here and raises nothing.
    EXPECT_FALSE(h.Equals(nullptr));
    // Another value type holding the very same 16 bytes is not a hash.
    script::Class* rect = EngineClass("ZazavEngine", "Rect");
    ASSERT_NE(rect, nullptr);
    EXPECT_FALSE(h.Equals(script::Box(rect, &same)));
}

TEST_F(StaticFacilityTest, HashTextIsTheWordsLittleEndianInOrder)
{
    // 16909060 is 0x01020304. Its lowest byte is written first, giving 04 03 02 01, and the three
    // zero words add 3 x 8 = 24 digits, so the text has 32 in all.
    EXPECT_EQ(Utf8(Hash128::New(16909060u, 0, 0, 0).ToString()), "04030201" + std::string(24, '0'));
    // The words keep their order and only the bytes within each are reversed: 1 becomes 01000000,
    // and 0xAABBCCDD becomes ddccbbaa in lower case.
    EXPECT_EQ(Utf8(Hash128::New(1, 2, 3, 0xAABBCCDDu).ToString()), "010000000200000003000000ddccbbaa");
}

TEST_F(StaticFacilityTest, TextAssetShowsItsText)
{
    auto* asset = Wrapper<ZazavEngine::TextAsset>();
    EXPECT_EQ(Utf8(asset->ToString()), "line one\nline two");
    // Through the runtime's virtual ToString as game code reaches it.
    EXPECT_EQ(Utf8(script::ObjectToString(asset)), "line one\nline two");
    // One entry for each ToString: the text is fetched anew each time and not kept in the asset.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TextAsset.get_text", "TextAsset.get_text"}));
}
