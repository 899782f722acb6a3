/*
 * Ties a script asset, stored as assembly, namespace and class names, to the live runtime class
 * and its shared method cache. Names arrive through Init or a read, old stored forms are converted
 * during that read, and RebuildScriptCache then looks up the class and swaps the counted cache
 * reference. The names must therefore be set before the after-load step runs. Class and type
 * queries read only the cache, so they give null or "not initialized" until it exists. The search
 * helpers at the end walk a list of instance ids.
 */
#include "Runtime/Scripting/MonoScript.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

namespace
{
// Bit 2 of the after-load mode: the loading thread rebuilt the cache.
constexpr int kAfterLoadRanOnLoadingThread = 2;
} // namespace

MonoScript::MonoScript(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}

MonoScript::~MonoScript()
{
    // Main-thread cleanup normally released it already.
    ReleaseCache();
}

MonoScript* MonoScript::Create(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    auto* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    // The assembly's file name, as scripts store it ("ZazavEngine.dll").
    const char* assembly = ScriptingImageGetName(ScriptingClassGetImage(klass));
    if (assembly == nullptr)
        assembly = ScriptingClassGetAssemblyName(klass);
    // The names must be in place before AfterLoad below, because the cache rebuild looks the class
    // up again by these strings rather than using klass.
    script->Init(CoreString(), ScriptingClassGetName(klass), nameSpace != nullptr ? nameSpace : "",
                 assembly != nullptr ? assembly : "", false);
    // Mode 4 leaves the loading-thread bit clear (4 & 2 is 0), so the cache is built here, on the
    // calling thread.
    script->AfterLoad(4);
    return script;
}

void MonoScript::Init(const CoreString& text, const char* className, const char* nameSpace, const char* assemblyName,
                      bool isEditorScript)
{
    SetScript(text);
    m_ClassName = className != nullptr ? className : "";
    m_Namespace = nameSpace != nullptr ? nameSpace : "";
    m_AssemblyName = assemblyName != nullptr ? assemblyName : "";
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    // Records the script's id with the manager; with no manager the script is still filled in but
    // not listed.
    if (MonoManager* manager = GetMonoManagerIfExists())
        manager->m_Scripts.Insert(GetInstanceID());
}

void MonoScript::AfterLoad(int mode)
{
    TextAsset::AfterLoad(mode);
    if ((mode & kAfterLoadRanOnLoadingThread) == 0)
        RebuildScriptCache();
}

void MonoScript::RebuildScriptCache()
{
    // A null result is passed on too: the script then gets a cache that carries a failure type and
    // no methods.
    ScriptingClassPtr klass =
        GetScriptingClassByName(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassNameOrEmpty().c_str());
    ReleaseCache();
    m_ScriptCache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
}

void MonoScript::ReleaseCache()
{
    MonoScriptCache* cache = m_ScriptCache;
    // The field is cleared before the release, so a second call, such as the destructor's after
    // CleanupOnDestroy, passes null and does nothing.
    m_ScriptCache = nullptr;
    ReleaseScriptCache(cache);
}

CoreString MonoScript::GetScriptFullClassName() const
{
    // Avoids a leading dot: "Game" and "Player" give "Game.Player", while an empty namespace gives
    // just "Player".
    if (m_Namespace.empty())
        return m_ClassName;
    CoreString full = m_Namespace;
    full += ".";
    full += m_ClassName.c_str();
    return full;
}

ScriptingClassPtr MonoScript::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptClass() : nullptr;
}

int32_t MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

void MonoScript::ConvertOldForm(ConvertingReadTransfer& transfer)
{
    // Forms of version 1 and below kept an identifier in place of a file name, so newer data must
    // leave before the names are overwritten.
    if (!transfer.IsVersionSmallerOrEqual(1))
        return;
    transfer.Transfer(m_AssemblyName, "m_AssemblyIdentifier");
    if (m_AssemblyName == "Zazav Engine Special")
    {
        m_AssemblyName = "ZazavEngine.dll";
        m_Namespace = "ZazavEngine";
    }
    else if (m_AssemblyName == "Zazav Editor Special")
    {
        m_AssemblyName = "ZazavEditor.dll";
        m_Namespace = "ZazavEditor";
    }
    else
    {
        // Other identifiers become a file name: "CSharp" turns into "Assembly - CSharp.dll". The
        // namespace stays as it was read.
        CoreString name = "Assembly - ";
        name += m_AssemblyName.c_str();
        name += ".dll";
        m_AssemblyName = name;
    }
}

void MonoScript::RegisterClass()
{
    RegisterObjectClass<MonoScript, TextAsset>("MonoScript", "", 115, false);
}

namespace
{
template <class Match> MonoScript* FindScript(const dynamic_array<int32_t>& scripts, Match match)
{
    const TypeRecord* type = TypeOf<MonoScript>();
    for (int32_t id : scripts)
    {
        Object* object = DereferenceInstanceID(id);
        // The type test must come before the cast, since an id may resolve to an object of another
        // type.
        if (object == nullptr || !object->Is(type))
            continue;
        auto* script = static_cast<MonoScript*>(object);
        if (match(*script))
            return script;
    }
    return nullptr;
}
} // namespace

MonoScript* FindScriptByClassName(const dynamic_array<int32_t>& scripts, const char* className)
{
    if (className == nullptr)
        return nullptr;
    // Only the bare class name is compared, so of two scripts with equal names in different
    // namespaces the earlier one in the list wins.
    return FindScript(scripts, [&](MonoScript& s) { return s.GetScriptClassNameOrEmpty() == className; });
}

MonoScript* FindScriptByClass(const dynamic_array<int32_t>& scripts, ScriptingClassPtr klass)
{
    // Without this test a null class would match the first script that has no cache, as
    // GetScriptClass returns null for it.
    if (klass == nullptr)
        return nullptr;
    return FindScript(scripts, [&](MonoScript& s) { return s.GetScriptClass() == klass; });
}
