#pragma once

// ScriptMapper: the global manager that finds shaders by name (manager-
// context slot 4, persistent type id 94). Stored as shader reference ->
// name; a name -> reference index is rebuilt after every read. Old shader
// names are translated through a fixed alias table.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "Runtime/Shaders/SerializedShaderState.h"

class Shader;

struct ShaderRefLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

struct NameToObjectMap
{
    typedef std::map<PPtr<Shader>, std::string, ShaderRefLess> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    ObjectToName m_ObjectToName;
    // Derived; never stored.
    NameToObject m_NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(m_ObjectToName, "m_ObjectToName"); }
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper)
    DECLARE_OBJECT_SERIALIZE()
public:
    using GlobalGameManager::GlobalGameManager;

    template <class TF> void Transfer(TF& transfer);

    Shader* FindShader(const char* name);
    // No alias step.
    Shader* FindShaderInMap(const char* name);
    static const char* LookupShaderAlias(const char* name);

    // Editing (tools and tests; the player only reads). A shader already
    // present keeps its first name.
    void AddShader(int32_t instanceID, const char* name);
    void RebuildNameIndex();

    bool GetPreloadShaders() const { return m_PreloadShaders; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

    static void RegisterClass();

private:
    NameToObjectMap m_Shaders;
    bool m_PreloadShaders = false;
};

ScriptMapper* GetScriptMapper();

// Transfer option: the map is skipped unless the preload flag is set.
enum : uint32_t
{
    kTransferSkipShaderMapUnlessPreloaded = 1u << 25,
};

template <class TF> void ScriptMapper::Transfer(TF& transfer)
{
    GlobalGameManager::Transfer(transfer);
    if ((transfer.GetFlags() & kTransferSkipShaderMapUnlessPreloaded) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    transfer.Align();
    if constexpr (TF::IsReading())
        RebuildNameIndex();
}
