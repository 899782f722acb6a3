#pragma once

// The world of the script-field suites: the object model with the script
// component classes, the runtime with "ZazavEngine.dll" (engine-api plus a
// stand-in ISerializationCallbackReceiver) and "ScriptFieldTest.dll"
// (ScriptFieldTestClasses.h), and a MonoManager that ran its after-load.
//
// The helpers run one backend's commands of a class against an instance,
// as the script component's transfers do after the component's own fields;
// tree-based reads and builds wrap them in a "Base" root node.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "tests/support/LogCapture.h"

class MonoManager;
class MonoScriptCache;
class TypeTree;
class GenerateIDFunctor;

typedef dynamic_array<uint8_t> Bytes;

class ScriptFieldWorld : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static ScriptingClassPtr TestClass(const char* name);
    // A new instance with its constructor run.
    static ScriptingObjectPtr New(const char* className);
    template <class T> static T* NewAs(const char* className) { return reinterpret_cast<T*>(New(className)); }
    // The registered cache of the class (built on first use, released at tear-down).
    MonoScriptCache* Cache(ScriptingClassPtr klass);
    // The cached list of a key (built with the cache).
    const SerializationCommandList& List(const char* className, uint16_t key);

    Bytes Write(ScriptingObjectPtr instance, uint32_t flags = 0);
    // Reads and answers the bytes left over (0 when the data is used up exactly).
    int64_t Read(ScriptingObjectPtr instance, const Bytes& bytes, bool swapped = false, uint32_t flags = 0);
    void BuildTree(ScriptingObjectPtr instance, TypeTree& tree);
    // Reads bytes stored with `stored` (whose root is the stored class).
    void ReadConverted(ScriptingObjectPtr instance, const Bytes& bytes, TypeTree& stored, uint32_t flags = 0);
    void Remap(ScriptingObjectPtr instance, GenerateIDFunctor& functor, bool writeBack);

    MonoManager* manager = nullptr;
    dynamic_array<MonoScriptCache*> caches{kMemTempAlloc};
};

// Managed strings and arrays for the suites.
ScriptingStringPtr ManagedString(const char* text);
std::string Text(ScriptingStringPtr string); // "<null>" for null
// The bytes of a stream of little-endian 32-bit words.
Bytes Words(std::initializer_list<uint32_t> words);
// The child of a type-tree node by name (null when absent).
class TypeTreeIterator;
TypeTreeIterator ChildNamed(TypeTreeIterator node, const char* name);
// Reverses every value of a stream as its stored type tree describes it
// (counts too; bytes of strings, single bytes and the packed colour stay):
// the stream as a machine of the other byte order writes it.
Bytes SwapByTree(const Bytes& bytes, TypeTree& tree);
