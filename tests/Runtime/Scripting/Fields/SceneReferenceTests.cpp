// Script fields that refer to other objects, read from serialized files
// through the persistent manager as a scene load reads them: objects of the
// same file stored before or after the component, arrays and lists of them,
// and objects of another file; and nested instances that cannot be made.

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptReferenceFixups.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
using namespace sf_test;

class SceneReferences : public ScriptFieldWorld
{
protected:
    void SetUp() override
    {
        ScriptFieldWorld::SetUp();
        CreateFileSystem();
        char name[] = "/tmp/zz_script_refs_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        pm = CreatePersistentManager();
    }
    void TearDown() override
    {
        for (MonoScriptCache* c : caches)
            ReleaseScriptCache(c);
        caches.clear();
        DestroyAllTestObjects();
        manager = nullptr;
        DestroyPersistentManager();
        DestroyFileSystem();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
        ScriptFieldWorld::TearDown();
    }

    // "scripts.assets" with the script assets of Target (1), Linker (2) and
    // Other (3), loaded: scenes name them as the player's scenes name the
    // scripts of the manager assets.
    void LoadScripts()
    {
        scriptsPath = dir + "/scripts.assets";
        SerializedFileWriter w;
        const char* names[] = {"Target", "Linker", "Other"};
        MonoScript* made[3];
        for (int i = 0; i < 3; ++i)
        {
            made[i] = NewTestObject<MonoScript>();
            made[i]->Init(CoreString(), names[i], "FieldTest", "ScriptFieldTest.dll", false);
            w.AddObject(i + 1, *made[i]);
        }
        ASSERT_TRUE(w.WriteToFile(scriptsPath));
        for (MonoScript* m : made)
            DestroySingleObject(m);
        ASSERT_FALSE(pm->LoadFileCompletely(scriptsPath));
        for (int i = 0; i < 3; ++i)
            scripts[i] = pm->InstanceIDForPathAndLocalID(scriptsPath, i + 1);
        ASSERT_NE(instance_id_map_detail::FindLive(scripts[1]), nullptr);
    }

    ::MonoBehaviour* Component(GameObject* go, int script)
    {
        ::MonoBehaviour* b = NewTestObject<::MonoBehaviour>();
        go->AddComponentInternal(b);
        b->SetScript(scripts[script]);
        EXPECT_NE(b->GetInstance(), nullptr);
        return b;
    }

    void LoadLinkedScene(bool typeTrees);

    std::string dir;
    std::string scriptsPath;
    PersistentManager* pm = nullptr;
    int32_t scripts[3] = {};
};

template <class T> T* Managed(::MonoBehaviour* b)
{
    return reinterpret_cast<T*>(b->GetInstance());
}

// This world has no transform class: the game objects go without.
GameObject* NewGameObject(const char* name)
{
    GameObject* go = NewTestObject<GameObject>();
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    return go;
}

ScriptingObjectPtr WrapperOf(int32_t id)
{
    Object* o = instance_id_map_detail::FindLive(id);
    return o != nullptr ? static_cast<ScriptingObjectPtr>(o->GetManagedWrapper()) : nullptr;
}

// Both orders of storage, through one load of the whole file: the component
// stored after the one that names it is filled once its own read made its
// instance; nothing is woken or registered while the file is read.
void SceneReferences::LoadLinkedScene(bool typeTrees)
{
    LoadScripts();
    std::string otherPath = dir + "/other.assets";
    {
        GameObject* far = NewGameObject("Far");
        SerializedFileWriter w;
        w.AddObject(1, *far);
        ASSERT_TRUE(w.WriteToFile(otherPath));
        DestroySingleObject(far);
    }
    const int32_t farID = pm->InstanceIDForPathAndLocalID(otherPath, 1);

    GameObject* go = NewGameObject("Holder");
    ::MonoBehaviour* behind = Component(go, 0);
    ::MonoBehaviour* linker = Component(go, 1);
    ::MonoBehaviour* ahead = Component(go, 0);
    Linker* l = Managed<Linker>(linker);
    l->ahead = Managed<Target>(ahead);
    l->behind = Managed<Target>(behind);
    l->owner = reinterpret_cast<ZazavEngine::GameObject*>(ScriptingWrapperFor(go));
    l->targets = script::ArrayOf<Target*>::New(3);
    l->targets[0] = Managed<Target>(ahead);
    l->targets[1] = Managed<Target>(behind);
    l->targets[2] = Managed<Target>(linker); // a Linker is no Target: reads null
    l->listed = script::List<Target*>::New();
    l->listed->Add(Managed<Target>(ahead));
    l->wrong = reinterpret_cast<Other*>(Managed<Target>(ahead));
    {
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter w(options);
        int32_t scriptFile = w.AddExternal(scriptsPath);
        int32_t otherFile = w.AddExternal(otherPath);
        for (int i = 0; i < 3; ++i)
            w.MapReference(scripts[i], scriptFile, i + 1);
        GameObject* stand = NewTestObject<GameObject>();
        w.MapReference(stand->GetInstanceID(), otherFile, 1);
        l->elsewhere = reinterpret_cast<ZazavEngine::GameObject*>(ScriptingWrapperFor(stand));
        w.AddObject(1, *go);
        w.AddObject(2, *behind);
        w.AddObject(3, *linker);
        w.AddObject(4, *ahead);
        std::string scene = dir + "/level0";
        ASSERT_TRUE(w.WriteToFile(scene));
    }

    std::string scene = dir + "/level0";
    int32_t id[5];
    for (int i = 1; i <= 4; ++i)
        id[i] = pm->InstanceIDForPathAndLocalID(scene, i);
    LogCapture log;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ASSERT_FALSE(pm->LoadFileCompletely(scene, &ids, nullptr, -1, false));
    // Read, not yet registered: nothing was integrated (or woken) mid-read.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(instance_id_map_detail::FindLive(id[i]), nullptr) << i;
    EXPECT_EQ(GetPendingScriptReferenceCount(), 0u);
    pm->IntegrateAll();
    // Only the consistency check's repair of a game object without transform.
    for (const LogCapture::Entry& e : log.Entries())
        EXPECT_EQ(e.message, "Transform component could not be found on game object. Adding one!");
    EXPECT_FALSE(log.Contains("Recursive Serialization"));

    auto* read = static_cast<::MonoBehaviour*>(instance_id_map_detail::FindLive(id[3]));
    ASSERT_NE(read, nullptr);
    Linker* back = Managed<Linker>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->ahead), WrapperOf(id[4]));
    EXPECT_NE(back->ahead, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->behind), WrapperOf(id[2]));
    EXPECT_NE(back->behind, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->owner), WrapperOf(id[1]));
    ASSERT_NE(back->owner, nullptr);
    ASSERT_EQ(back->targets.Length(), 3);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->targets[0]), WrapperOf(id[4]));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->targets[1]), WrapperOf(id[2]));
    EXPECT_EQ(back->targets[2], nullptr);
    ASSERT_NE(back->listed, nullptr);
    ASSERT_EQ(back->listed->get_Count(), 1);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->listed->get_Item(0)), WrapperOf(id[4]));
    EXPECT_EQ(back->wrong, nullptr);
    // The other file's object was produced and read in the same load.
    ASSERT_NE(back->elsewhere, nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(back->elsewhere)), farID);
    Object* far = instance_id_map_detail::FindLive(farID);
    ASSERT_NE(far, nullptr);
    EXPECT_STREQ(far->GetName(), "Far");
    EXPECT_EQ(static_cast<GameObject*>(instance_id_map_detail::FindLive(id[1]))->GetName(), std::string("Holder"));
}

// Player data: the classes read their own layout.
TEST_F(SceneReferences, StreamReadFieldsHoldObjectsOfTheFileWhicheverIsStoredFirst)
{
    LoadLinkedScene(false);
}

// Bundles carry type trees: the converting read.
TEST_F(SceneReferences, ConvertingReadFieldsHoldObjectsOfTheFileWhicheverIsStoredFirst)
{
    LoadLinkedScene(true);
}

// A component destroyed before the one it waits for is read forgets its
// waiting fields, and a target that is destroyed unread takes its own.
TEST_F(SceneReferences, WaitingFieldsGoWithTheirReaderOrTarget)
{
    int dummy = 0;
    AddPendingScriptReference(40, 41, &dummy, nullptr);
    AddPendingScriptReference(42, 43, &dummy, nullptr);
    AddPendingScriptReference(40, 0, &dummy, nullptr); // no reader: not kept
    EXPECT_EQ(GetPendingScriptReferenceCount(), 2u);
    ForgetPendingScriptReferencesOfReader(41);
    EXPECT_EQ(GetPendingScriptReferenceCount(), 1u);
    ForgetPendingScriptReferences(42);
    EXPECT_EQ(GetPendingScriptReferenceCount(), 0u);
    EXPECT_EQ(dummy, 0);
}

// A nested instance that cannot be made still takes its stored bytes, in a
// single field and in an array, so the fields after it read right; writing
// one keeps the layout with zeroed values.
TEST_F(SceneReferences, NestedInstanceThatCannotBeMadeSkipsItsBytes)
{
    RefusingHolder* h = NewAs<RefusingHolder>("RefusingHolder");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(New("Refusing"), nullptr);
    Bytes stored = Words({5, 9, 2, 11, 12, 7});
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(h), stored), 0);
    EXPECT_EQ(h->before, 5);
    EXPECT_EQ(h->nested, nullptr);
    ASSERT_EQ(h->many.Length(), 2);
    EXPECT_EQ(h->many[0], nullptr);
    EXPECT_EQ(h->after, 7);

    Bytes written = Write(reinterpret_cast<ScriptingObjectPtr>(h));
    EXPECT_EQ(written.size(), Words({5, 0, 2, 0, 0, 7}).size());
    RefusingHolder* back = NewAs<RefusingHolder>("RefusingHolder");
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(back), written), 0);
    EXPECT_EQ(back->before, 5);
    EXPECT_EQ(back->after, 7);
}
} // namespace
