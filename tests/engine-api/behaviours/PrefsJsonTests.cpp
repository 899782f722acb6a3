// PlayerPrefs over the iOS layer's real user-defaults store (a write that
// cannot reach the file throws PlayerPrefsException) and the typed FromJson.

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "engine-api/GameObject.h"
#include "engine-api/JsonUtility.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/Transform.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "tests/engine-api/behaviours/BehaviourApiFixture.h"

using namespace behaviours_test;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using engine_api_test::Utf8;
using ZazavEngine::PlayerPrefs;

namespace
{
// Runs the preference getters and setters against a real store kept in a throwaway folder, and
// checks the class test of the typed JSON reader. SetUp points the sandbox root at a new temporary
// folder and reloads the store, and TearDown puts the earlier root back before deleting the
// folder. The root and the loaded store are shared by the whole process, which is why a reload
// follows each change of root. The JSON test uses the fixture only for its scripting runtime.
class PrefsTest : public BehaviourApiTest
{
protected:
    void SetUp() override
    {
        BehaviourApiTest::SetUp();
        char pattern[] = "/tmp/zz-managed-prefs-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // can be copied to root only after this call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        previousRoot = GetSandboxRoot();
        SetSandboxRoot(root.c_str());
        UserDefaultsReload();
        InstallScriptingPlatformServicesIPhone();
    }
    void TearDown() override
    {
        // The store leaves the temporary folder before the folder is deleted, so it is not
        // reloaded from a path that has gone.
        SetSandboxRoot(previousRoot.c_str());
        UserDefaultsReload();
        std::system(("rm -rf '" + root + "'").c_str());
        BehaviourApiTest::TearDown();
    }
    std::string root, previousRoot;
};
} // namespace

TEST_F(PrefsTest, ShortGettersDefaultToZeroAndTheEmptyString)
{
    EXPECT_EQ(PlayerPrefs::GetInt(Str("absent")), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat(Str("absent")), 0.0f);
    script::String* text = PlayerPrefs::GetString(Str("absent"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Utf8(text), "");

    PlayerPrefs::SetInt(Str("a@b"), 7);
    PlayerPrefs::SetFloat(Str("f"), 2.5f);
    PlayerPrefs::SetString(Str("s"), Str("text"));
    // Written as a@b and read as a_b: both spellings reach one entry, so such keys cannot hold
    // separate values.
    EXPECT_EQ(PlayerPrefs::GetInt(Str("a_b")), 7);
    EXPECT_EQ(PlayerPrefs::GetInt(Str("f"), -1), -1); // another kind reads as the default
    EXPECT_EQ(PlayerPrefs::GetFloat(Str("f")), 2.5f);
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Str("s"), Str("d"))), "text");
    EXPECT_TRUE(PlayerPrefs::HasKey(Str("s")));
    PlayerPrefs::DeleteKey(Str("s"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Str("s")));
    PlayerPrefs::Save();
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(Str("f")));
}

TEST_F(PrefsTest, AWriteTheStoreCannotKeepThrowsTheOneStoreFailure)
{
    // A plain file where the store's folder belongs.
    ASSERT_EQ(mkdir((root + "/Library").c_str(), 0755), 0);
    // The unnamed stream closes at the end of this statement, so the blocking file is on disk
    // before the reload below.
    std::ofstream(root + "/Library/Preferences") << "not a folder";
    UserDefaultsReload();
    std::string message;
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and the list could not be deduced.
    for (auto set : {+[] { PlayerPrefs::SetInt(script::StringNew("k"), 1); },
                     +[] { PlayerPrefs::SetFloat(script::StringNew("k"), 1.0f); },
                     +[] { PlayerPrefs::SetString(script::StringNew("k"), script::StringNew("v")); }})
    {
        script::Object* e = Raised(set);
        ASSERT_EQ(ClassNameOf(e), "ZazavEngine.PlayerPrefsException");
        EXPECT_TRUE(script::ObjectIsInstance(e, script::ClassFromName(script::GetCorlib(), "System", "Exception")));
        EXPECT_EQ(MessageOf(e), PlayerPrefs::kStoreFailure);
    }
}

TEST_F(PrefsTest, TypedFromJsonPassesNullAndRefusesAnotherType)
{
    EXPECT_EQ(ZazavEngine::JsonUtility::FromJson<ZazavEngine::Transform>(nullptr), nullptr);
    EXPECT_EQ(ZazavEngine::JsonUtility::FromJson<ZazavEngine::Transform>(Str("")), nullptr);
    auto* t = Wrapper<ZazavEngine::Transform>();
    // The fake binding returns this object whatever the text says, so the checks below concern
    // only the class asked for: Transform passes, GameObject fails the cast.
    Script().lookupResult = t;
    EXPECT_EQ(ZazavEngine::JsonUtility::FromJson<ZazavEngine::Transform>(Str("{}")), t);
    script::Object* e = Raised([&] { ZazavEngine::JsonUtility::FromJson<ZazavEngine::GameObject>(Str("{}")); });
    EXPECT_EQ(ClassNameOf(e), "System.InvalidCastException");
    Script().lookupResult = Str("text");
    e = Raised([&] { ZazavEngine::JsonUtility::FromJson<ZazavEngine::Transform>(Str("{}")); });
    EXPECT_EQ(MessageOf(e), "Unable to cast object of type 'System.String' to type 'ZazavEngine.Transform'.");
}
