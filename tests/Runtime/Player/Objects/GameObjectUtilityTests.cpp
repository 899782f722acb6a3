/*
 * Checks the helpers that describe, find and notify game objects: hierarchy paths, tags, the main
 * camera, component searches and broadcasts. Most tests build a small hierarchy and compare the
 * returned pointer or text. Two of them also set state that outlives a call, namely the scripting
 * hooks and the globals read by the message handler, and must reset it. The broadcast test
 * destroys an object while the message is being delivered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "tests/Runtime/Player/Objects/PlayerObjectsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using QueryTest = PlayerObjectsTest;

// Turns the runtime string into a standard one, so that EXPECT_EQ compares the text and prints it
// on failure.
std::string S(const CoreString& s)
{
    return s.c_str();
}

TEST_F(QueryTest, DescriptionsAndPaths)
{
    GameObject* a = MakeGO("A");
    GameObject* b = MakeGO("B", a);
    GameObject* c = MakeGO("C", b);
    GameObject* lamp = MakeGO("Lamp");
    Zazav::Component* light = Add(lamp, "Light");
    Zazav::Component* probe = Add(c, "Probe");
    EXPECT_EQ(S(DescribeObject(light)), "Lamp (ZazavEngine.Light)");
    EXPECT_EQ(S(DescribeObject(nullptr)), "null");
    // A component gives the path of the game object it is attached to, hence the same result as
    // for C itself.
    EXPECT_EQ(S(GetHierarchyPath(probe)), "A/B/C");
    EXPECT_EQ(S(GetHierarchyPath(c)), "A/B/C");
    EXPECT_EQ(S(GetHierarchyPath(a)), "A");
    EXPECT_EQ(S(DescribeHierarchyPath(c)), "Scene hierarchy path \"A/B/C\"");
    // An asset has no transform. Its path is empty, and the description is then empty as well
    // instead of the fixed words around an empty pair of quotes.
    Object* asset =
        Object::CreateByType(TypeRegistry::FindTypeByPersistentID(kIdAssetBundle), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(S(GetHierarchyPath(asset)), "");
    EXPECT_EQ(S(DescribeHierarchyPath(asset)), "");
    EXPECT_EQ(GetTransformOfObject(asset), nullptr);
    EXPECT_EQ(GetTransformOfObject(probe), c->GetTransform());
    EXPECT_EQ(GetTransformOfObject(c), c->GetTransform());

    UseScripting();
    ScriptingClass* player = MakeClass("Player", "Game");
    GameObject* hero = MakeGO("Hero");
    CoreString error;
    Zazav::Component* script = AddComponentWithChecks(*hero, 114, player, &error);
    ASSERT_NE(script, nullptr) << error.c_str();
    // For a script, the description uses the namespace and name of its class rather than the type
    // name MonoBehaviour.
    EXPECT_EQ(S(DescribeObject(script)), "Hero (Game.Player)");
}

TEST_F(QueryTest, PathStartsWithFolderAndAppend)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool expected;
    };
    // Case is ignored, and a prefix must end at a folder border: "Assets/Foobar" fails for
    // "Assets/Foo" because a "b" follows where a slash or the end is needed. A slash at the end of
    // the prefix is accepted, and an empty prefix matches.
    const Case cases[] = {
        {"assets/Foo/bar", "Assets/foo", true}, {"Assets/Foobar", "Assets/Foo", false},
        {"Assets/Foo", "Assets/Foo", true},     {"Assets/Foo/x", "Assets/Foo/", true},
        {"anything", "", true},                 {"Ass", "Assets", false},
        {"Assets/Fox", "Assets/Foo", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathStartsWithFolder(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
    EXPECT_EQ(S(StringAppendCString(CoreString("a fairly long string over the inline"), " and more")),
              "a fairly long string over the inline and more");
}

TEST_F(QueryTest, TagsAndMainCamera)
{
    GameObject* off = MakeGO("Off");
    Behaviour* offCamera = static_cast<Behaviour*>(Add(off, "Camera"));
    // Two decoys carry the main camera tag: this object with a disabled camera, and the next one
    // with no camera at all. The search for the main camera has to pass over both and reach the
    // third.
    offCamera->SetEnabled(false);
    off->SetTag(kMainCameraTag);
    GameObject* noCamera = MakeGO("Plain");
    noCamera->SetTag(kMainCameraTag);
    GameObject* on = MakeGO("On");
    Zazav::Component* onCamera = Add(on, "Camera");
    on->SetTag(kMainCameraTag);
    GameObject* player = MakeGO("P");
    player->SetTag(6);
    EXPECT_EQ(FindMainCamera(), onCamera);
    // The search by tag looks at the game object alone, so the one with the disabled camera is a
    // valid result here.
    EXPECT_EQ(FindGameObjectWithTagNumber(kMainCameraTag), off);
    EXPECT_EQ(FindGameObjectWithTagNumber(6), player);
    EXPECT_EQ(FindGameObjectWithTagNumber(7), nullptr);

    TagManager* tags = UseTagManager();
    tags->RegisterTag(kFirstUserTag, "Enemy");
    // Static because the setter is given its address, and the struct must stay valid for as long
    // as it is installed.
    static ComponentScriptingHooks hooks{};
    // Throwing leaves the runtime function at once, in the way a script exception would, and lets
    // the test catch the message.
    hooks.raiseNullReference = [](const char* message) {
        throw std::runtime_error(std::string("NullReferenceException: ") + message);
    };
    hooks.raiseZazavException = [](const char* message) {
        throw std::runtime_error(std::string("ZazavException: ") + message);
    };
    SetComponentScriptingHooks(&hooks);
    EXPECT_EQ(TagNumberFromName("MainCamera"), 5);
    EXPECT_EQ(TagNumberFromName("Enemy"), kFirstUserTag);
    try
    {
        TagNumberFromName("Nope");
        // Reached only if the unknown tag raised nothing, which would otherwise pass unnoticed.
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "ZazavException: Tag: Nope is not defined.");
    }
    EXPECT_THROW(TagNumberFromName(nullptr), std::runtime_error);
    // Removed before leaving, so later tests don't raise through these hooks. It also sets up the
    // next check: without hooks, a null name is logged and gives -1.
    SetComponentScriptingHooks(nullptr);
    LogCapture log;
    EXPECT_EQ(TagNumberFromName(nullptr), -1);
    EXPECT_TRUE(log.Contains("Tag: tag name is null."));
}

TEST_F(QueryTest, ComponentSearches)
{
    // The tree is R with a box, below it A with a sphere and B with a box, and A1 with a box below
    // A. B is inactive.
    GameObject* root = MakeGO("R");
    Zazav::Component* rootBox = Add(root, "BoxCollider");
    GameObject* a = MakeGO("A", root);
    Zazav::Component* aSphere = Add(a, "SphereCollider");
    GameObject* a1 = MakeGO("A1", a);
    Zazav::Component* a1Box = Add(a1, "BoxCollider");
    GameObject* b = MakeGO("B", root);
    Zazav::Component* bBox = Add(b, "BoxCollider");
    b->Deactivate(0);

    const TypeRecord* collider = TypeRegistry::FindTypeByPersistentID(kIdCollider);
    dynamic_array<Zazav::Component*> found(kMemTempAlloc);
    // Parents come before their children, so the order is R, A, A1. The flag decides about
    // inactive objects: with true, B is found too and the count becomes 4.
    CollectComponentsInHierarchy(*root, false, collider, found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], rootBox);
    EXPECT_EQ(found[1], aSphere);
    EXPECT_EQ(found[2], a1Box);
    found.clear();
    CollectComponentsInHierarchy(*root, true, collider, found);
    EXPECT_EQ(found.size(), 4u);
    found.clear();
    // Finds the boxes of R, A1 and B. The sphere of A is left out, and inactive B is included
    // without asking for it.
    CollectComponentsByPersistentID(*root, kIdBoxCollider, found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2], bBox);

    // The search begins at the object itself. A1 has no sphere and gets the one from A, but it
    // gets its own box rather than the one on R.
    EXPECT_EQ(FindComponentInParents(*a1, kIdSphereCollider), aSphere);
    EXPECT_EQ(FindComponentInParents(*a1, kIdBoxCollider), a1Box);
    EXPECT_EQ(FindComponentInParents(*a, kIdCamera), nullptr);
    // Here a base class matches, so asking for Collider finds the sphere.
    EXPECT_EQ(FindComponentOfTypeOrClass(*a, kIdCollider, nullptr), aSphere);
    EXPECT_EQ(FindComponentOfTypeOrClass(*a, 999, nullptr), nullptr);

    UseScripting();
    ScriptingClass* base = MakeClass("Base", "Game");
    ScriptingClass* derived = MakeClass("Derived", "Game", base);
    FakeScript* baseScript = MakeScript(base);
    MakeScript(derived);
    Zazav::Component* d = Add(a, "Derived");
    ASSERT_NE(d, nullptr);
    // A script of a derived class satisfies a search for its base class. Without a script to
    // compare with, the next line finds nothing.
    EXPECT_EQ(FindComponentOfTypeOrClass(*a, 114, reinterpret_cast<Object*>(baseScript)), d);
    EXPECT_EQ(FindComponentOfTypeOrClass(*a, 114, nullptr), nullptr);
}

// The message callback is a plain function that receives no test data, so it reaches the test
// through these globals. The pointer must refer to a live vector while a broadcast runs.
std::vector<std::string>* g_Received = nullptr;
GameObject* g_Pair[2] = {nullptr, nullptr};

void OnLayers(Object* receiver, int, MessageData&)
{
    Probe* p = static_cast<Probe*>(receiver);
    g_Received->push_back(p->GetName());
    // The first of the pair to receive destroys the other.
    if (p->mark == 1 && g_Pair[0] != nullptr)
    {
        GameObject* other = g_Pair[0] == p->GetGameObjectPtr() ? g_Pair[1] : g_Pair[0];
        // Emptied before the destroy, so that the exchange can happen only once, even if the
        // destroy leads back into this callback.
        g_Pair[0] = g_Pair[1] = nullptr;
        DestroyObjectChecked(other, false);
    }
}

TEST_F(QueryTest, BroadcastSkipsInactiveAndDestroyedObjects)
{
    // The handler is rebuilt from nothing. The callback has to be registered after Initialize and
    // before ResolveCallbacks, and the broadcast comes after all of these.
    GetMessageHandler().Cleanup();
    GetMessageHandler().Initialize(TypeOf<Object>());
    GetMessageHandler().RegisterMessageCallback(TypeOf<Probe>(), kOnLayersChanged, &OnLayers, nullptr);
    GetMessageHandler().ResolveCallbacks();
    std::vector<std::string> received;
    g_Received = &received;
    std::vector<GameObject*> objects;
    for (const char* name : {"A", "B", "C", "D"})
    {
        objects.push_back(MakeGO(name));
        Add(objects.back(), "Probe");
    }
    objects[1]->Deactivate(0);
    // Whichever of A and D receives first destroys the other.
    static_cast<Probe*>(objects[0]->GetComponentAtIndex(1))->mark = 1;
    static_cast<Probe*>(objects[3]->GetComponentAtIndex(1))->mark = 1;
    g_Pair[0] = objects[0];
    g_Pair[1] = objects[3];
    MessageData none;
    BroadcastMessageToActiveGameObjects(kOnLayersChanged, none);
    // The vector is a local of this test, so the global must not keep pointing to it.
    g_Received = nullptr;
    // The broadcast order is not fixed by the test, so names are sorted before comparing.
    std::sort(received.begin(), received.end());
    // B is inactive; of A and D only the first to receive is left.
    ASSERT_EQ(received.size(), 2u);
    // If A receives first, D is destroyed and the result is A and C; if D receives first, A is
    // destroyed and it is C and D. C receives the message in both cases.
    EXPECT_TRUE(received == (std::vector<std::string>{"A", "C"}) || received == (std::vector<std::string>{"C", "D"}));
}
} // namespace
