// Feeds arbitrary bytes to the stored forms of the scripting bridge's
// objects: the scripting manager ("MonoManager": a set of script references
// and the assembly names) and "TextAsset" (name, content, path), through the
// plain, byte-swapped and converting readers (the converting one over the
// class's own tree, plainly and swapped).
//
// Input: selector byte (bit 0: TextAsset, else MonoManager), then the data.
#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ScalarConverters.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

template <class T> void ReadAll(const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    {
        T* o = NewTestObject<T>();
        StreamReadTransfer reader;
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        o->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
        DestroySingleObject(o);
    }
    {
        T* o = NewTestObject<T>();
        SwappedStreamReadTransfer reader(kSwapEndianess);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        o->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
        DestroySingleObject(o);
    }
    T* model = NewTestObject<T>();
    TypeTree tree;
    BuildTypeTree(*model, tree, 0);
    DestroySingleObject(model);
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        T* o = NewTestObject<T>();
        ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), flags);
        o->VirtualRedirectTransfer(transfer);
        transfer.End();
        DestroySingleObject(o);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        SetConsoleHook(Quiet);
        RegisterScalarConverters();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (data[0] & 1)
        ReadAll<TextAsset>(bytes);
    else
        ReadAll<MonoManager>(bytes);
    return 0;
}
