/*
 * Gives the script-field tests a small engine world with a live scripting runtime, and helpers
 * that push one managed instance through each kind of transfer. SetUp registers the engine
 * classes, then the images, then starts the runtime and loads the assemblies; TearDown undoes
 * this, starting with the script caches. Write, Read, BuildTree, ReadConverted and Remap all pass
 * the instance, its class and its cache to TransferScriptFields and differ only in the transfer
 * object. A tree from BuildTree can then drive ReadConverted, or SwapByTree, which turns written
 * bytes into the opposite byte order.
 */
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"

#include <cstring>
#include <mutex>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/ScalarConverters.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "engine-api/EngineApi.h"
#include "tests/Runtime/Scripting/Fields/GUIStyleFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/support/objects/TestObjectWorld.h"

void ScriptFieldWorld::SetUp()
{
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    FinishTestObjectWorld();
    ClearManagerContext();
    // SetUp runs for every test, so the converters are registered only while the table is missing
    // or empty.
    if (!ConversionTableExists() || GetConversionCount() == 0)
        RegisterScalarConverters();

    static std::once_flag once;
    // Registrars are added once per process, and before the runtime starts, so that the images
    // have their contents when the assemblies are loaded.
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       sf_test::RegisterScriptFieldTestImage();
                       sf_test::RegisterGUIStyleTestImage();
                   });
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    manager = NewTestObject<MonoManager>();
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ScriptFieldTest.dll")};
    {
        // The capture covers only this block, so log messages from the test itself are not caught
        // by it.
        LogCapture quiet;
        manager->AfterLoad(0);
        RebuildCommonScriptingClasses();
    }
    sf_test::Calls().clear();
}

void ScriptFieldWorld::TearDown()
{
    // Caches are released while the runtime and the test objects still exist, since they refer to
    // script classes.
    for (MonoScriptCache* c : caches)
        ReleaseScriptCache(c);
    caches.clear();
    DestroyAllTestObjects();
    manager = nullptr;
    CleanupScriptingRuntime();
    EndTestObjectWorld();
}

ScriptingClassPtr ScriptFieldWorld::TestClass(const char* name)
{
    return GetScriptingClassByName("ScriptFieldTest.dll", "FieldTest", name);
}

ScriptingObjectPtr ScriptFieldWorld::New(const char* className)
{
    ScriptingClassPtr klass = TestClass(className);
    EXPECT_NE(klass, nullptr) << className;
    return ScriptingObjectNewAndConstruct(klass);
}

MonoScriptCache* ScriptFieldWorld::Cache(ScriptingClassPtr klass)
{
    // Each class is kept in the list once, so TearDown releases each cache once however often a
    // test asks for it.
    for (MonoScriptCache* c : caches)
        if (c->GetScriptClass() == klass)
            return c;
    MonoScriptCache* c = GetOrCreateScriptCache(klass, nullptr, 0);
    caches.push_back(c);
    return c;
}

const SerializationCommandList& ScriptFieldWorld::List(const char* className, uint16_t key)
{
    // The warning state starts afresh on every call, so an earlier request does not affect this
    // one.
    uint8_t warned = 0;
    // The fallback is static because the function returns a reference, which must outlive the
    // call.
    static const SerializationCommandList kEmpty;
    const SerializationCommandList* list = GetSerializationCommands(Cache(TestClass(className)), key, warned);
    EXPECT_NE(list, nullptr) << className << " key " << key;
    return list != nullptr ? *list : kEmpty;
}

Bytes ScriptFieldWorld::Write(ScriptingObjectPtr instance, uint32_t flags)
{
    Bytes bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(flags);
    writer.GetCachedWriter().InitWrite(sink);
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    TransferScriptFields(writer, instance, klass, Cache(klass));
    // Writing has to be completed before the buffer is returned, as the writer caches its output
    // on the way to the sink.
    EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    return bytes;
}

int64_t ScriptFieldWorld::Read(ScriptingObjectPtr instance, const Bytes& bytes, bool swapped, uint32_t flags)
{
    MemoryCacheReader source(bytes);
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    if (swapped)
    {
        SwappedStreamReadTransfer reader(flags | kSwapEndianess);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptFields(reader, instance, klass, Cache(klass));
        // The result is the number of bytes left over: 0 when the reader stops exactly at the end,
        // 4 when it stops at 20 of 24. Casting before subtracting lets a reader that went too far
        // give a negative number.
        return int64_t(bytes.size()) - int64_t(reader.GetCachedReader().End());
    }
    StreamReadTransfer reader(flags);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferScriptFields(reader, instance, klass, Cache(klass));
    return int64_t(bytes.size()) - int64_t(reader.GetCachedReader().End());
}

void ScriptFieldWorld::BuildTree(ScriptingObjectPtr instance, TypeTree& tree)
{
    tree.Reset();
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    TypeTreeBuildTransfer builder(tree, 0);
    // The fields need an enclosing group, and ReadConverted opens one with the same name, "Base",
    // to find them again.
    builder.BeginField("Base", ScriptingClassGetName(klass), nullptr, 0);
    TransferScriptFields(builder, instance, klass, Cache(klass));
    builder.EndField();
}

void ScriptFieldWorld::ReadConverted(ScriptingObjectPtr instance, const Bytes& bytes, TypeTree& stored,
                                     uint32_t flags)
{
    MemoryCacheReader source(bytes);
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    ConvertingReadTransfer reader(source, 0, bytes.size(), stored.Root(), flags);
    // Any stored type name is accepted because the stored class may differ from the current one,
    // as with OldLayout read into NewLayout. If the group is not found, the instance keeps its
    // values.
    if (reader.BeginField("Base", ScriptingClassGetName(klass), nullptr, ConvertingReadTransfer::kAnyStoredTypeName) !=
        0)
    {
        TransferScriptFields(reader, instance, klass, Cache(klass));
        reader.EndField();
    }
    reader.End();
}

void ScriptFieldWorld::Remap(ScriptingObjectPtr instance, GenerateIDFunctor& functor, bool writeBack)
{
    RemapReferencesTransfer remap(functor, writeBack);
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    TransferScriptFields(remap, instance, klass, Cache(klass));
}

ScriptingStringPtr ManagedString(const char* text)
{
    return ScriptingStringNew(text);
}

std::string Text(ScriptingStringPtr string)
{
    if (string == nullptr)
        return "<null>";
    return ScriptingStringToUTF8(string).c_str();
}

Bytes Words(std::initializer_list<uint32_t> words)
{
    // Bytes are laid out lowest first whatever the host order, so the word 0x01020304 becomes 04
    // 03 02 01.
    Bytes out(kMemTempAlloc);
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

TypeTreeIterator ChildNamed(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        if (std::strcmp(c.Name(), name) == 0)
            return c;
    return TypeTreeIterator();
}

namespace
{
struct Swapper
{
    const Bytes& in;
    Bytes& out;
    size_t pos = 0;

    void Reverse(size_t n)
    {
        // A range that would run past the end is left alone, but the caller still advances pos, so
        // SwapByTree's final check reports the mismatch.
        if (pos + n > out.size())
            return;
        std::reverse(out.begin() + pos, out.begin() + pos + n);
    }
    int32_t Count() const
    {
        int32_t c = 0;
        if (pos + 4 <= in.size())
            std::memcpy(&c, in.data() + pos, 4);
        return c;
    }
    void Align()
    {
        // Rounds up to a multiple of four: 7 becomes 8, and 8 stays 8.
        pos = (pos + 3) & ~size_t(3);
    }
    void Node(TypeTreeIterator node)
    {
        const TypeTreeNode& n = node.Node();
        if (n.isArray)
        {
            // The count is taken from the untouched input, so it is still in native order when it
            // drives the loop.
            int32_t count = Count();
            Reverse(4);
            pos += 4;
            TypeTreeIterator element = node.ArrayElement();
            for (int32_t i = 0; i < count; ++i)
                Node(element);
        }
        else if (node.FirstChild().IsNull())
        {
            size_t size = size_t(n.byteSize);
            // A leaf named rgba keeps its byte order, but pos still moves past it.
            bool keep = std::strcmp(node.Name(), "rgba") == 0;
            if (size > 1 && !keep)
                Reverse(size);
            pos += size;
        }
        else
            for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
                Node(c);
        // Alignment comes after the node's whole content. For three one-byte elements, pos goes
        // from 0 to 4 for the count, to 7 for the elements and then to 8.
        if (n.metaFlags & kAlignBytesFlag)
            Align();
    }
};
} // namespace

Bytes SwapByTree(const Bytes& bytes, TypeTree& tree)
{
    Bytes out(bytes);
    Swapper s{bytes, out};
    for (TypeTreeIterator c = tree.Root().FirstChild(); !c.IsNull(); c = c.NextSibling())
        s.Node(c);
    // Ending anywhere but at the last byte means that the tree does not describe these bytes.
    EXPECT_EQ(s.pos, bytes.size());
    return out;
}
