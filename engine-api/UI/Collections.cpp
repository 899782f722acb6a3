// The generic definitions behind IndexedSet<T> and ObjectPool<T>, and their
// fixed texts.

#include "engine-api/Debug.h"
#include "engine-api/UI/IndexedSet.h"
#include "engine-api/UI/ObjectPool.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
// Both stay null until RegisterCollections has run, so the two definition getters return null
// before then.
script::Class* s_IndexedSet = nullptr;
script::Class* s_ObjectPool = nullptr;

// The definitions carry no members: each instance adds its own.
struct IndexedSetDefinitionTag : script::Object
{
};
struct ObjectPoolDefinitionTag : script::Object
{
};
} // namespace

script::Class* ObjectPoolDefinition()
{
    return s_ObjectPool;
}

// Logs and returns, so the releasing caller carries on; the two IndexedSet helpers further down
// raise instead.
void LogDoubleRelease()
{
    Debug::LogError(script::StringNew(kDoubleReleaseError));
}

void RegisterCollections(script::ImageBuilder& image)
{
    // The `1 suffix is the .NET way of naming a generic type with one type parameter.
    s_IndexedSet =
        image.Class<IndexedSetDefinitionTag>("ZazavEngine.UI.Collections", "IndexedSet`1").Sealed().Generic().Get();
    s_ObjectPool = image.Class<ObjectPoolDefinitionTag>("ZazavEngine.UI", "ObjectPool`1").Generic().Get();
}
} // namespace ZazavEngine::UI

namespace ZazavEngine::UI::Collections
{
// The static sits in an unnamed namespace inside ZazavEngine::UI, so this qualified access works
// only within this source file.
script::Class* IndexedSetDefinition()
{
    return ZazavEngine::UI::s_IndexedSet;
}

void RaiseIndexedSetInsert()
{
    script::RaiseNotSupported("Random Access is not allowed on an IndexedSet: insertion would break its index.");
}

void RaiseIndexedSetEnumeration()
{
    script::RaiseNotSupported("An IndexedSet cannot be enumerated: walk it by position.");
}
} // namespace ZazavEngine::UI::Collections
