/*
 * Pins down the rules for adding components to a game object: conflicts, duplicates, abstract or
 * unknown classes, required components and script classes. Tests mostly go through Add with a
 * class name, then compare the exact refusal text and the ordered component list. That list shows
 * both that requirements are attached before the component that needs them and that a refused add
 * leaves the object as it was. Script tests must call UseScripting and register their fake classes
 * before adding them by name.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Strings/CoreString.h"
#include "tests/Runtime/Player/Objects/PlayerObjectsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using ComponentRulesTest = PlayerObjectsTest;

TEST_F(ComponentRulesTest, RefusalsNameTheFirstFailingRule)
{
    struct Case
    {
        const char* existing; // added first, may be null
        const char* added;
        // Compared in full, so a change of wording in the runtime has to be repeated here.
        const char* message;
    };
    // The last row asks for TextMesh but the text names MeshRenderer, because the refusal comes
    // from the component that TextMesh requires. The row with the "ZazavEngine." prefix expects
    // the bare class name in its message.
    const Case cases[] = {
        {"Rigidbody2D", "BoxCollider",
         "Can't add component 'BoxCollider' to G because it conflicts with the existing 'Rigidbody2D' derived "
         "component!"},
        {"SphereCollider", "Rigidbody2D",
         "Can't add component 'Rigidbody2D' to G because it conflicts with the existing 'SphereCollider' derived "
         "component!"},
        {"Rigidbody", "Rigidbody",
         "Can't add component 'Rigidbody' to G because such a component is already added to the game object!"},
        {"AreaEffector2D", "PointEffector2D",
         "Can't add component 'PointEffector2D' to G because it conflicts with the existing 'AreaEffector2D' derived "
         "component!"},
        {nullptr, "AudioLowPassFilter",
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game "
         "object 'G' first."},
        {nullptr, "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived "
         "from 'Collider' instead."},
        {nullptr, "Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {nullptr, "ZazavEngine.Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {nullptr, "AssetBundle", "Can't add component because 'AssetBundle' is not derived from Component."},
        {"SpriteRenderer", "TextMesh",
         "Can't add component 'MeshRenderer' to G because it conflicts with the existing 'SpriteRenderer' derived "
         "component!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.added);
        // Each row gets a fresh object, so components from an earlier row can't cause the refusal.
        // The name has to stay "G" because most messages contain it.
        GameObject* go = MakeGO("G");
        if (c.existing != nullptr)
        {
            ASSERT_NE(Add(go, c.existing), nullptr);
        }
        // Taken after the existing component is in place. The later comparison would catch a
        // required component left behind by a failed add.
        std::string before = ComponentNames(go);
        std::string error;
        EXPECT_EQ(Add(go, c.added, &error), nullptr);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(ComponentNames(go), before);
        // Without an error text the check is silent.
        LogCapture log;
        EXPECT_EQ(Add(go, c.added), nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(ComponentRulesTest, MultipleInstancesOnlyForListedClasses)
{
    GameObject* go = MakeGO("G");
    EXPECT_NE(Add(go, "BoxCollider"), nullptr);
    EXPECT_NE(Add(go, "BoxCollider"), nullptr);
    EXPECT_NE(Add(go, "SphereCollider"), nullptr);
    EXPECT_NE(Add(go, "AudioSource"), nullptr);
    EXPECT_NE(Add(go, "AudioSource"), nullptr);
    // AudioListener is-an AudioBehaviour but only its own class counts.
    EXPECT_NE(Add(go, "AudioListener"), nullptr);
    // The second listener is refused, while colliders and audio sources above could repeat. The
    // list checked next therefore ends in a single AudioListener.
    EXPECT_EQ(Add(go, "AudioListener"), nullptr);
    EXPECT_EQ(ComponentNames(go), "Transform,BoxCollider,BoxCollider,SphereCollider,AudioSource,AudioSource,"
                                  "AudioListener");
}

TEST_F(ComponentRulesTest, RequiredComponentsComeFirst)
{
    // With no class names before the terminating null, the object starts without even a Transform,
    // so adding TextMesh has to bring in two other components.
    GameObject* go = CreateGameObjectWithComponents("Bare", true, 0, nullptr);
    Zazav::Component* text = Add(go, "TextMesh");
    ASSERT_NE(text, nullptr);
    // The caller gets the component it asked for, not one of the requirements that were created on
    // the way.
    EXPECT_EQ(text->GetTypeRecord()->className, std::string("TextMesh"));
    EXPECT_EQ(ComponentNames(go), "Transform,MeshRenderer,TextMesh");
    EXPECT_TRUE(go->IsActive());

    // A requirement already present through a derived class is not added again.
    GameObject* joint = MakeGO("J");
    // The Rigidbody was never asked for; it is attached ahead of the joint that needs it.
    ASSERT_NE(Add(joint, "HingeJoint"), nullptr);
    EXPECT_EQ(ComponentNames(joint), "Transform,Rigidbody,HingeJoint");

    // The "ZazavEngine." prefix names engine classes.
    EXPECT_NE(Add(joint, "ZazavEngine.BoxCollider"), nullptr);
}

// A Canvas needs a RectTransform, so the plain Transform is swapped for a new object. The swap
// must carry over the place in the hierarchy and the local position, which is why the object under
// test has both a parent and a child.
TEST_F(ComponentRulesTest, CanvasReplacesTheTransformByARectTransform)
{
    GameObject* parent = MakeGO("P");
    GameObject* go = MakeGO("G", parent);
    GameObject* child = MakeGO("C", go);
    go->GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    Transform* old = go->GetTransform();
    // Read before the swap, because the old transform is destroyed by it and its pointer must not
    // be followed afterwards. The id is then enough to prove that it is gone.
    int32_t oldId = old->GetInstanceID();

    ASSERT_NE(Add(go, "Canvas"), nullptr);
    EXPECT_EQ(ComponentNames(go), "RectTransform,Canvas");
    // Has to be fetched again, since the pointer taken earlier belongs to the replaced transform.
    Transform* rect = go->GetTransform();
    EXPECT_EQ(rect->GetTypeRecord()->persistentId, kIdRectTransform);
    EXPECT_EQ(instance_id_map_detail::FindLive(oldId), nullptr);
    EXPECT_EQ(rect->GetParent(), parent->GetTransform());
    // Links are checked from both ends: the new transform knows its parent and child, and the
    // parent and child point to the new transform instead of the old one.
    ASSERT_EQ(rect->GetChildCount(), 1);
    EXPECT_EQ(rect->GetChild(0), child->GetTransform());
    EXPECT_EQ(child->GetTransform()->GetParent(), rect);
    EXPECT_EQ(rect->GetLocalPosition().x, 1.0f);
    EXPECT_EQ(rect->GetLocalPosition().z, 3.0f);
    EXPECT_EQ(parent->GetTransform()->GetChild(0), rect);
}

TEST_F(ComponentRulesTest, TransformRulesOfCreation)
{
    GameObject* go = MakeGO("G");
    CoreString error;
    // Bypasses the checks behind Add and asks for the Transform by its id, so the refusal comes
    // from the creation step itself.
    EXPECT_EQ(CreateAndAttachComponent(*go, kTransformPersistentId, nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add a Transform component because one is already added.");
    // A game object without a transform gets one through the requirements.
    GameObject* bare = CreateGameObjectWithComponents("B", true, 0, nullptr);
    EXPECT_NE(Add(bare, "Camera"), nullptr);
    EXPECT_EQ(ComponentNames(bare), "Transform,Camera");
}

TEST_F(ComponentRulesTest, BeingDestroyedAndGeneratedPrefabsTakeNoComponents)
{
    GameObject* go = MakeGO("G");
    // Only starts the destruction; the object still exists and can be asked, but it must not take
    // new components any more.
    go->WillDestroy();
    std::string error;
    EXPECT_EQ(Add(go, "Camera", &error), nullptr);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");

    GameObject* prefab = MakeGO("P");
    Object::SetIsPersistent(prefab, true);
    // Together with the persistent mark set just before, this value makes the object count as a
    // generated prefab.
    prefab->SetHideFlags(8);
    EXPECT_EQ(Add(prefab, "Camera", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Camera' to P because the game object is a generated prefab and can only "
                     "be modified through an AssetPostprocessor.");
    Object::SetIsPersistent(prefab, false);
}

TEST_F(ComponentRulesTest, CreateGameObjectLogsEachFailureAndGoesOn)
{
    LogCapture log;
    // Of the four names, "Nope" and the second "Rigidbody" fail, and the BoxCollider after them is
    // still added. The null ends the variable argument list and must not be left out.
    GameObject* go = CreateGameObjectWithComponents("Made", true, 0, "Rigidbody", "Nope", "Rigidbody", "BoxCollider",
                                                    nullptr);
    EXPECT_EQ(ComponentNames(go), "Transform,Rigidbody,BoxCollider");
    // There is no error parameter here, so failures go to the log, unlike an Add without an error
    // text, which stays silent.
    EXPECT_EQ(log.Count("Can't add component because class 'Nope' doesn't exist!"), 1u);
    EXPECT_EQ(log.Count("Can't add component 'Rigidbody' to Made because such a component is already added to the "
                        "game object!"),
              1u);
    EXPECT_STREQ(go->GetName(), "Made");
    EXPECT_TRUE(go->IsActive());

    // The hide flags are given to the object and also to the Camera, which sits at index 1 behind
    // the Transform it requires.
    GameObject* hidden = CreateGameObjectWithComponents("H", false, 1, "Camera", nullptr);
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1);
    EXPECT_EQ(hidden->GetComponentAtIndex(1)->GetHideFlags(), 1);
}

TEST_F(ComponentRulesTest, ScriptRules)
{
    UseScripting();
    // Gets no script asset below, so as a requirement it can be resolved only through its engine
    // class name.
    ScriptingClass* engineRigidbody = MakeClass("Rigidbody", "ZazavEngine");
    ScriptingClass* base = MakeClass("Base", "Game");
    ScriptingClass* single = MakeClass("Single", "Game", base);
    // The mark also binds classes derived from this one, as the refusals of Derived show. Base,
    // which lies above it, stays free to repeat.
    single->singleInstance = true;
    ScriptingClass* derived = MakeClass("Derived", "Game", single);
    ScriptingClass* helper = MakeClass("Helper", "Game");
    ScriptingClass* needy = MakeClass("Needy", "Game");
    // Of these four entries, the null and the class without a script asset resolve to nothing and
    // are skipped, so Needy brings in a Rigidbody and a Helper.
    needy->required = {nullptr, engineRigidbody, helper, MakeClass("NoScript", "Game")};
    ScriptingClass* suicidal = MakeClass("Suicidal", "Game");
    suicidal->destroyInAwake = true;
    // NoScript is not in this list, which is what makes it unresolvable as a requirement.
    for (ScriptingClass* k : {base, single, derived, helper, needy, suicidal})
        MakeScript(k);

    GameObject* go = MakeGO("G");
    ASSERT_NE(Add(go, "Single"), nullptr);
    std::string error;
    EXPECT_EQ(Add(go, "Single", &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Single' to G because a 'Single' is already added to the game object!");
    // Derived inherits the single-instance rule, and the message names the class that is already
    // attached.
    EXPECT_EQ(Add(go, "Derived", &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Derived' to G because a 'Single' is already added to the game object!");
    GameObject* other = MakeGO("O");
    ASSERT_NE(Add(other, "Derived"), nullptr);
    // Here the derived class came first, so the message gains a second sentence naming the class
    // that carries the limit.
    EXPECT_EQ(Add(other, "Single", &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Single' to O because a 'Derived' is already added to the game object!\nA "
                     "GameObject can only contain one 'Single' component.");
    // Scripts without the attribute may repeat.
    EXPECT_NE(Add(go, "Base"), nullptr);
    EXPECT_NE(Add(go, "Base"), nullptr);

    // Required by attribute: engine classes by name, scripts through their
    // asset; unresolvable ones are ignored. Requirements come first.
    GameObject* n = MakeGO("N");
    Zazav::Component* c = Add(n, "Needy");
    ASSERT_NE(c, nullptr);
    // Both scripts show up under the same type name, so the checks that follow tell them apart by
    // class: Helper at index 2, Needy at index 3.
    EXPECT_EQ(ComponentNames(n), "Transform,Rigidbody,MonoBehaviour,MonoBehaviour");
    EXPECT_EQ(static_cast<FakeMonoBehaviour*>(n->GetComponentAtIndex(2))->klass, helper);
    EXPECT_EQ(static_cast<FakeMonoBehaviour*>(c)->klass, needy);
    EXPECT_EQ(n->GetComponentAtIndex(3), c);
    // A script's requirement does not keep the required component.
    EXPECT_TRUE(CanRemoveComponent(*n->GetComponentAtIndex(1), nullptr));

    // A script that destroys itself while waking gives none, silently.
    error.clear();
    // The text left by earlier refusals was cleared just before, so an empty string now proves
    // that nothing was written.
    EXPECT_EQ(Add(go, "Suicidal", &error), nullptr);
    EXPECT_EQ(error, "");
}

// Each status stored with a script maps to its own refusal. The seven rows cover -1 to -7 once
// each, and the message carries the class name "S".
TEST_F(ComponentRulesTest, ScriptStatusMessages)
{
    UseScripting();
    struct Case
    {
        int status;
        // Handed to MakeScript along with the status; it is set for the file name and editor
        // script rows only.
        bool editor;
        const char* message;
    };
    const Case cases[] = {
        {-3, true,
         "Can't add script behaviour S. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {-2, true,
         "Can't add script behaviour S because it is an editor script. To attach a script it needs to be outside the "
         "'Editor' folder."},
        {-5, false, "Can't add script behaviour S. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour S. The script class can't be abstract!"},
        {-1, false,
         "Script S has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {-6, false, "Can't add script behaviour S. Generic MonoBehaviours are not supported!"},
        {-7, false, "Can't add script behaviour S. The script needs to derive from MonoBehaviour!"},
    };
    GameObject* go = MakeGO("G");
    for (const Case& c : cases)
    {
        // A new class and script are made for each row, so the status of one row does not leak
        // into the next.
        ScriptingClass* k = MakeClass("S", "");
        MakeScript(k, c.status, c.editor);
        CoreString error;
        // Passes the class directly instead of a name, so the lookup by name plays no part in the
        // result.
        EXPECT_EQ(AddComponentWithChecks(*go, 114, k, &error), nullptr);
        EXPECT_STREQ(error.c_str(), c.message);
    }
    // All rows share one object, so this single check covers all seven refusals.
    EXPECT_EQ(ComponentNames(go), "Transform");
}
} // namespace
