// Each global manager written through the stream backend reads back through
// the plain, swapped and converting readers and rewrites the same bytes.

#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "tests/Runtime/Player/Settings/SettingsTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"

namespace
{
class ManagerSerializationTest : public SettingsTest
{
protected:
    // Builds the sixteen UInt8 children that a Hash128 is read from. Just byte 0 varies, so first
    // = 7 gives 7, 0, 0 and so on, and the checks can tell one hash from another by looking at
    // bytes[0] alone.
    static FieldNode HashNode(const std::string& name, uint8_t first)
    {
        std::vector<FieldNode> bytes;
        for (int i = 0; i < 16; ++i)
            bytes.push_back(FieldNode::Int("bytes[" + std::to_string(i) + "]", i == 0 ? first : 0, "UInt8"));
        return FieldNode::Struct(name, "Hash128", bytes);
    }
};

// Copies by pointer and length, so the comparison covers the string's full size and does not stop
// at an embedded zero.
std::string Str(const CoreString& s)
{
    return std::string(s.c_str(), s.size());
}
} // namespace

// Fills the object by reading a field tree rather than through setters, then sends it through the
// round trip. Both maps must survive with their keys, including a class id that has no registered
// type.
TEST_F(ManagerSerializationTest, BuildSettingsKeepsScenesAndClassHashesIncludingUnknownClasses)
{
    BuildSettings* build = Make<BuildSettings>();
    // One map element, a class id paired with its hash. The key is a plain number in the tree
    // although its type name is "Type*", so an id can be given here for a class that does not
    // exist.
    auto pair = [&](int64_t id, uint8_t hash) {
        return FieldNode::Struct("data", "pair", {FieldNode::Int("first", id, "Type*"), HashNode("second", hash)});
    };
    // The ids are deliberately not in ascending order: 141, 4242, 129. The checks below find 141
    // as BuildSettings with hash 7 and 129 as PlayerSettings with hash 5, while 4242 belongs to no
    // known class and carries 9.
    ReadFields(*build, "BuildSettings",
               {FieldNode::StringVector("scenes", {"Assets/Main.zazav", "Assets/Arena.zazav"}),
                FieldNode::String("m_Version", "5.5.1p4"),
                FieldNode::Struct("runtimeClassHashes", "map", {pair(141, 7), pair(4242, 9), pair(129, 5)}),
                FieldNode::Struct("scriptHashes", "map",
                                  {FieldNode::Struct("data", "pair", {HashNode("first", 1), HashNode("second", 11)})})},
               2);
    // Checked before the round trip, so an entry lost in this first read is reported here and not
    // blamed on the copy.
    ASSERT_EQ(build->GetRuntimeClassHashes().size(), 3u);

    // The callback checks the copy that was read back. Its reader argument stays unnamed because
    // the same expectations hold whichever reader produced the copy.
    ExpectObjectRoundTrips<BuildSettings>(*build,
                                          [](BuildSettings& copy, RoundTripReader)
                                          {
                                              EXPECT_EQ(copy.GetSceneCount(), 2);
                                              EXPECT_EQ(Str(copy.GetScenePathAt(1)), "Assets/Arena.zazav");
                                              EXPECT_EQ(Str(copy.GetVersion()), "5.5.1p4");
                                              EXPECT_EQ(copy.GetRuntimeClassHash(TypeOf<BuildSettings>()).bytes[0], 7);
                                              EXPECT_EQ(copy.GetRuntimeClassHash(TypeOf<PlayerSettings>()).bytes[0], 5);
                                              // A class this build does not have stays listed under its placeholder.
                                              const TypeRecord* unknown =
                                                  TypeRegistry::FindOrCreateUnregisteredType(4242);
                                              // Repeating the lookup with id 4242 has to yield the
                                              // same placeholder record that the read used as key,
                                              // otherwise hash 9 would not be found.
                                              EXPECT_EQ(copy.GetRuntimeClassHash(unknown).bytes[0], 9);
                                              // The lookup key is built in place to match
                                              // HashNode("first", 1): byte 0 is set to 1 and the
                                              // other fifteen bytes rely on a default-built
                                              // Hash128 being zero.
                                              EXPECT_EQ(copy.GetScriptHash(
                                                                []
                                                                {
                                                                    Hash128 h;
                                                                    h.bytes[0] = 1;
                                                                    return h;
                                                                }())
                                                            .bytes[0],
                                                        11);
                                          });
}

// Sets a sample of fields of different kinds (strings, an int, a bool, a list, a vector and a
// nested splash value) and checks that they come back. Values that equal the defaults would hide a
// field that was skipped, so bundleIdentifier and the stack trace list differ from theirs.
TEST_F(ManagerSerializationTest, PlayerSettings)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->companyName = "Zazav Games";
    settings->productName = "Arena";
    settings->defaultScreenWidthWeb = 777;
    settings->bundleIdentifier = "com.zazav.arena";
    settings->muteOtherAudioSources = true;
    // Six entries is the length that CheckConsistency enforces, so the list is neither padded nor
    // cut. Index 2 holds 2, where the default is 1.
    settings->m_StackTraceTypes.assign({0, 1, 2, 1, 0, 2});
    settings->cursorHotspot = Vector2f(3.0f, 4.5f);
    // This value lives in the nested splash settings, whose fields are written inline among those
    // of PlayerSettings, so it also covers the hand-over between the two objects.
    settings->GetSplashScreenSettings().m_SplashScreenOverlayOpacity = 0.25f;
    ExpectObjectRoundTrips<PlayerSettings>(*settings,
                                           [](PlayerSettings& copy, RoundTripReader)
                                           {
                                               EXPECT_EQ(Str(copy.companyName), "Zazav Games");
                                               EXPECT_EQ(Str(copy.bundleIdentifier), "com.zazav.arena");
                                               EXPECT_EQ(copy.defaultScreenWidthWeb, 777);
                                               EXPECT_TRUE(copy.muteOtherAudioSources);
                                               EXPECT_EQ(copy.m_StackTraceTypes[2], 2);
                                               EXPECT_EQ(copy.cursorHotspot.y, 4.5f);
                                               EXPECT_EQ(copy.GetSplashScreenSettings().m_SplashScreenOverlayOpacity,
                                                         0.25f);
                                           });
}

// The container has to behave as a multimap: two objects share one path, and both must come back
// in the order they were added.
TEST_F(ManagerSerializationTest, ResourceManagerKeepsDuplicatePathsAndDependencies)
{
    ResourceManager* resources = Make<ResourceManager>();
    resources->AddResource("textures/logo", 40);
    resources->AddResource("textures/logo", 42);
    resources->AddResource("sounds/hit", 44);
    // Object 40 gets two dependencies, which makes a single entry in the dependent asset list,
    // with 46 and 48 inside it.
    const int32_t deps[] = {46, 48};
    resources->AddDependencies(40, deps, 2);
    ExpectObjectRoundTrips<ResourceManager>(*resources,
                                            [](ResourceManager& copy, RoundTripReader)
                                            {
                                                // The query is in mixed case on purpose, since
                                                // GetPathRange lower-cases its argument before it
                                                // searches. The stored key is "textures/logo".
                                                ResourceManager::Range logo = copy.GetPathRange("Textures/Logo");
                                                std::vector<int32_t> ids;
                                                for (auto it = logo.first; it != logo.second; ++it)
                                                    ids.push_back(it->second.GetInstanceID());
                                                EXPECT_EQ(ids, (std::vector<int32_t>{40, 42}));
                                                // An assertion and not an expectation, because the
                                                // next check indexes element 0.
                                                ASSERT_EQ(copy.GetDependentAssets().size(), 1u);
                                                EXPECT_EQ(copy.GetDependentAssets()[0].m_Dependencies.size(), 2u);
                                            });
}

// The class data is held in parallel lists that refer to each other by index and count, so the
// values set here are chosen to agree with one another.
TEST_F(ManagerSerializationTest, RuntimeInitializeOnLoadManager)
{
    RuntimeInitializeOnLoadManager* manager = Make<RuntimeInitializeOnLoadManager>();
    manager->m_AssemblyNames = {"ZazavEngine.dll", "Game.dll"};
    manager->m_NamespaceNames = {"Game"};
    manager->m_ClassInfos.resize(1);
    // Index 1 into m_AssemblyNames, which is "Game.dll". The order of that list therefore has to
    // survive too, and the check on m_AssemblyNames[1] covers it.
    manager->m_ClassInfos[0].m_AssemblyNameIndex = 1;
    manager->m_ClassInfos[0].m_ClassName = "Boot";
    // Matches the single element given to m_ClassMethodInfos below.
    manager->m_ClassInfos[0].m_NumOfMethods = 1;
    manager->m_ClassMethodInfos.resize(1);
    manager->m_ClassMethodInfos[0].m_MethodName = "Start";
    // A negative order shows that the sign is kept by each reader.
    manager->m_ClassMethodInfos[0].m_OrderNumber = -3;
    manager->m_AfterMethodExecutionOrders = {0};
    ExpectObjectRoundTrips<RuntimeInitializeOnLoadManager>(*manager,
                                                           [](RuntimeInitializeOnLoadManager& copy, RoundTripReader)
                                                           {
                                                               ASSERT_EQ(copy.m_ClassMethodInfos.size(), 1u);
                                                               EXPECT_EQ(Str(copy.m_ClassMethodInfos[0].m_MethodName),
                                                                         "Start");
                                                               EXPECT_EQ(copy.m_ClassMethodInfos[0].m_OrderNumber, -3);
                                                               EXPECT_EQ(Str(copy.m_AssemblyNames[1]), "Game.dll");
                                                               EXPECT_EQ(copy.m_AfterMethodExecutionOrders.size(), 1u);
                                                           });
}

// Two independent round trips in one test, each with its own object and its own expectations.
TEST_F(ManagerSerializationTest, TimeAndInputManagers)
{
    TimeManager* time = Make<TimeManager>();
    // 0.0125 has no exact binary form, yet the copy is compared with EXPECT_EQ, so the float must
    // come back bit for bit and not merely close.
    time->SetFixedDeltaTime(0.0125f);
    time->SetMaximumTimestep(0.5f);
    time->SetTimeScale(2.0f);
    ExpectObjectRoundTrips<TimeManager>(*time,
                                        [](TimeManager& copy, RoundTripReader)
                                        {
                                            EXPECT_EQ(copy.GetFixedDeltaTime(), 0.0125f);
                                            EXPECT_EQ(copy.GetMaximumTimestep(), 0.5f);
                                            EXPECT_EQ(copy.GetTimeScale(), 2.0f);
                                        });

    InputManager* input = Make<InputManager>();
    // The edits below write to axis 0, so a fresh manager must already have at least one axis.
    ASSERT_FALSE(input->GetAxes().empty());
    input->GetAxes()[0].SetName("Thrust");
    input->GetAxes()[0].m_Sensitivity = 7.5f;
    input->GetAxes()[0].m_DescriptiveName = "engines";
    // Fixes the length at 3 however many axes the manager started with, so the size check on the
    // copy does not depend on the default list. Axis 0 keeps the values set above.
    input->GetAxes().resize(3);
    ExpectObjectRoundTrips<InputManager>(*input,
                                         [](InputManager& copy, RoundTripReader)
                                         {
                                             ASSERT_EQ(copy.GetAxes().size(), 3u);
                                             EXPECT_EQ(copy.GetAxes()[0].m_Sensitivity, 7.5f);
                                             EXPECT_EQ(copy.GetAxes()[0].m_DescriptiveName, "engines");
                                         });
}
