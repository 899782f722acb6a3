#pragma once

// MonoScript: the asset that names one managed script class (persistent id
// 115, base TextAsset). Loading or creating a script resolves its class and
// takes a reference on the class's shared script cache, through which script
// components find their message methods. The script's own text is not part
// of its stored form.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/Hash128.h"

class MonoScriptCache;
class ConvertingReadTransfer;

class alignas(16) MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MonoScript(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MonoScript() override;

    // A script for a class the runtime has, with its cache built.
    static MonoScript* Create(ScriptingClassPtr klass);
    void Init(const CoreString& text, const char* className, const char* nameSpace, const char* assemblyName,
              bool isEditorScript);

    void CleanupOnDestroy() override { ReleaseCache(); }
    // Rebuilds the cache unless the loading thread did (mode bit 2).
    void AfterLoad(int mode) override;
    void AfterReadThreaded() override { RebuildScriptCache(); }
    bool ReservedQuery() const override { return true; }
    const CoreString& GetScriptClassNameOrEmpty() const override { return m_ClassName; }

    // Resolves the class and exchanges the cache reference.
    void RebuildScriptCache();
    void ReleaseCache();

    CoreString GetScriptFullClassName() const;
    ScriptingClassPtr GetScriptClass() const;
    int32_t GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    const CoreString& GetClassName() const { return m_ClassName; }
    const CoreString& GetNameSpace() const { return m_Namespace; }
    const CoreString& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Transfer(m_AssemblyName, "m_AssemblyName");
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
        transfer.Align();
        ConvertOldForm(transfer);
    }

    static void RegisterClass();

private:
    template <class TransferFunction> void ConvertOldForm(TransferFunction&) {}
    void ConvertOldForm(ConvertingReadTransfer& transfer);

    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    CoreString m_ClassName;
    CoreString m_Namespace;
    CoreString m_AssemblyName;
    bool m_IsEditorScript = false;
};

// The first script of the list whose class name (or cache class) matches;
// ids that do not resolve are skipped. Null when none does.
MonoScript* FindScriptByClassName(const dynamic_array<int32_t>& scripts, const char* className);
MonoScript* FindScriptByClass(const dynamic_array<int32_t>& scripts, ScriptingClassPtr klass);
