/*
 * Builds the object world the game-object serialization tests run in and checks that objects
 * survive each reader. SetUp registers the classes and installs a trace callback that stores
 * errors in g_Errors, which the tests query through Errors and CountErrors. TearDown removes the
 * callback before it takes the world down. ExpectRoundTrips stands apart from the fixture's state:
 * it writes an object once and compares the bytes rewritten by three fresh copies with that first
 * stream.
 */
#include "tests/Runtime/Serialize/GameObjects/GameObjectSerializeSupport.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"
#include "tests/support/objects/TestHierarchy.h"

IMPLEMENT_OBJECT_SERIALIZE(Holder)
IMPLEMENT_OBJECT_SERIALIZE(TestAsset)

namespace
{
std::vector<LoggedError> g_Errors;

void CaptureTrace(const char* message, const char** stackTrace, const char**, int, const char**, int*, int mode,
                  int instanceID)
{
    *stackTrace = "";
    // Messages without the error bit still get an empty trace but are not stored.
    if (mode & kLogModeError)
        g_Errors.push_back(LoggedError{message, instanceID});
}
} // namespace

std::vector<LoggedError>& GameObjectFixture::Errors()
{
    return g_Errors;
}

// Text and instance id must both match exactly, so the same message logged for another object does
// not count.
size_t GameObjectFixture::CountErrors(const std::string& message, int instanceID)
{
    size_t n = 0;
    for (const LoggedError& e : g_Errors)
        if (e.message == message && e.instanceID == instanceID)
            ++n;
    return n;
}

void GameObjectFixture::SetUp()
{
    BeginTestObjectWorld();
    // Bases go in before the classes derived from them: NamedObject before TestAsset, Behaviour
    // before PlainBehaviour.
    NamedObject::RegisterClass();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    RegisterObjectClass<Holder, Zazav::Component>("Holder", "", 330, false);
    RegisterObjectClass<PlainBehaviour, Behaviour>("PlainBehaviour", "", 331, false);
    RegisterObjectClass<TestAsset, NamedObject>("TestAsset", "", 332, false);
    FinishTestObjectWorld();
    // The list outlives a single test, so it is emptied here, before the callback can add to it.
    g_Errors.clear();
    SetStackTraceType(kLogTypeError, kStackTraceScriptOnly);
    SetScriptTraceProvider(&CaptureTrace);
}

void GameObjectFixture::TearDown()
{
    SetScriptTraceProvider(nullptr);
    // Objects go one by one: tests leave lists that share components.
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Object>(), live, false);
    // A game object read from another's stream points at the same components; emptying the lists
    // first keeps one component from being reached through two owners.
    for (Object* o : live)
        if (GameObject* go = dynamic_cast<GameObject*>(o))
            go->GetComponentContainerInternal().clear();
    DestroyAllTestObjects();
    EndTestObjectWorld();
}

GameObject* GameObjectFixture::MakeGO(const char* name, GameObject* parent)
{
    return MakeTestGameObject(name, parent);
}

namespace
{
// Goes by the runtime type, so a Holder passed as Object& yields another Holder.
Object* Fresh(Object& like)
{
    return Object::CreateByType(like.GetTypeRecord(), 0, kMemBaseObject, kCreateObjectDefault);
}

dynamic_array<uint8_t> Write(Object& o, uint32_t flags)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(o, bytes, flags);
    return bytes;
}

void ExpectSame(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b, const char* what)
{
    // A size mismatch leaves this helper before memcmp could read past the shorter buffer; the
    // caller carries on with its next reader.
    ASSERT_EQ(a.size(), b.size()) << what;
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size())) << what;
}
} // namespace

void ExpectRoundTrips(Object& original, uint32_t flags)
{
    SCOPED_TRACE(original.GetTypeRecord()->className);
    dynamic_array<uint8_t> bytes = Write(original, flags);

    Object* plain = Fresh(original);
    ReadObjectFromBuffer(*plain, bytes, flags);
    ExpectSame(Write(*plain, flags), bytes, "plain reader");

    TypeTree tree;
    BuildTypeTree(original, tree, flags);
    // The tree supplies the field widths that swapping needs: a four-byte integer is reversed as a
    // unit, a single byte stays as it is.
    dynamic_array<uint8_t> swapped = SwapStreamByTree(tree, bytes);
    Object* fromSwapped = Fresh(original);
    {
        MemoryCacheReader source(swapped);
        SwappedStreamReadTransfer reader(flags, fromSwapped->GetMemoryLabel());
        reader.GetCachedReader().InitRead(source, 0, swapped.size());
        fromSwapped->VirtualRedirectTransfer(reader);
        // Ending exactly at the size shows that no field was skipped or read twice.
        EXPECT_EQ(reader.GetCachedReader().End(), swapped.size());
    }
    ExpectSame(Write(*fromSwapped, flags), bytes, "swapped reader");

    Object* converted = Fresh(original);
    {
        MemoryCacheReader source(swapped);
        // The tree describes the stored layout, and kSwapEndianess is added because the source is
        // the swapped stream.
        ConvertingReadTransfer reader(source, 0, swapped.size(), tree.Root(), flags | kSwapEndianess,
                                      converted->GetMemoryLabel());
        converted->VirtualRedirectTransfer(reader);
        reader.End();
    }
    ExpectSame(Write(*converted, flags), bytes, "converting reader");
}
