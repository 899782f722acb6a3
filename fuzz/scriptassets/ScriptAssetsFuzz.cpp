// Feeds arbitrary bytes to the stored forms of script assets ("MonoScript":
// name, order, hash, class, namespace, assembly, editor flag) and script
// components ("MonoBehaviour": the behaviour fields, the script reference and
// the name), through the plain, byte-swapped and converting readers; the
// script asset also through a converting read of an old (version 1) tree,
// which maps its assembly name.
//
// Input: selector byte (bit 0: MonoBehaviour, else MonoScript), then the data.
#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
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

template <class T> void ReadAll(const dynamic_array<uint8_t>& bytes, bool oldTree)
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
    for (int pass = 0; pass < (oldTree ? 2 : 1); ++pass)
    {
        if (pass == 1)
            tree.Root().Node().version = 1;
        for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
        {
            T* o = NewTestObject<T>();
            ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), flags);
            o->VirtualRedirectTransfer(transfer);
            transfer.End();
            DestroySingleObject(o);
        }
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
        Behaviour::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
        FinishTestObjectWorld();
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (data[0] & 1)
        ReadAll<MonoBehaviour>(bytes, false);
    else
        ReadAll<MonoScript>(bytes, true);
    return 0;
}
