// The persistent manager saves the per-thread pointer slot, clears it
// around each object's after-load and restores it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Threads/PerThreadPointerSlot.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// Only its address is used, as a non-null value that differs from the test's marker.
int g_Scribble = 0;

class SlotProbe : public EditorExtension
{
    DECLARE_OBJECT_CLASS(SlotProbe)
    DECLARE_OBJECT_SERIALIZE()
public:
    using EditorExtension::EditorExtension;
    // Just the value is stored; seen and awakes survive a reload and can be compared across it.
    template <class TF> void Transfer(TF& t) { t.Transfer(value, "m_Value"); }
    // What the slot held during after-load; then it scribbles over it.
    void AfterLoad(int) override
    {
        // Read before the slot is overwritten below. The overwrite means the caller gets its own
        // pointer back only if the manager restores it.
        seen = PerThreadPointerSlot::Get();
        ++awakes;
        PerThreadPointerSlot::Set(&g_Scribble);
    }
    int32_t value = 0;
    // Starts non-null, so a null found later must have been stored by AfterLoad.
    void* seen = reinterpret_cast<void*>(1);
    int awakes = 0;
};
IMPLEMENT_OBJECT_SERIALIZE(SlotProbe)

class PerThreadSlotAfterLoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        RegisterObjectClass<SlotProbe, EditorExtension>("SlotProbe", "", 401, false);
        TypeRegistry::Initialize();
        // A writable array, because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/zz_slot_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        pm = CreatePersistentManager();
    }
    void TearDown() override
    {
        // The slot may still point at a local of the finished test. Objects then go before the
        // manager, and the manager before the object system.
        PerThreadPointerSlot::Set(nullptr);
        DestroyAllTestObjects();
        DestroyPersistentManager();
        CleanupObjectSystem();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    std::string WriteProbe()
    {
        SlotProbe* probe =
            static_cast<SlotProbe*>(Object::CreateByType(TypeOf<SlotProbe>(), 0, kMemBaseObject, kCreateObjectDefault));
        probe->value = 5;
        SerializedFileWriter w;
        w.AddObject(1, *probe);
        std::string path = dir + "/probe.assets";
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(w.WriteToFile(path));
        // With the original gone, the test can get the probe only by loading it from the file.
        DestroySingleObject(probe);
        return path;
    }
    std::string dir;
    PersistentManager* pm = nullptr;
};
} // namespace

TEST_F(PerThreadSlotAfterLoadTest, AfterLoadSeesAClearedSlotAndTheCallerGetsItsPointerBack)
{
    std::string path = WriteProbe();
    int marker = 0;
    PerThreadPointerSlot::Set(&marker);
    // Converting the PPtr to a pointer is what loads the object, on this thread and with the
    // marker in the slot.
    SlotProbe* probe = PPtr<SlotProbe>(pm->InstanceIDForPathAndLocalID(path, 1));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->value, 5);
    EXPECT_EQ(probe->awakes, 1);
    EXPECT_EQ(probe->seen, nullptr);
    EXPECT_EQ(PerThreadPointerSlot::Get(), &marker);

    // Already null from the first load, so it is set to something else to show that the reload's
    // after-load wrote it again.
    probe->seen = &marker;
    ASSERT_TRUE(pm->ReloadFromDisk(*probe));
    EXPECT_EQ(probe->awakes, 2);
    EXPECT_EQ(probe->seen, nullptr);
    EXPECT_EQ(PerThreadPointerSlot::Get(), &marker);
}
