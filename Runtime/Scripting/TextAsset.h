#pragma once

// TextAsset: raw text or bytes shipped with the game (data tables, text
// files); persistent id 49, base NamedObject. m_Script may hold zero bytes:
// it is a length-carrying engine string, never cut at the first NUL. The
// script asset class (MonoScript) derives from it.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Strings/CoreString.h"

class alignas(16) TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit TextAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode)
    {
    }

    void AfterLoad(int) override {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        // Each string transfer aligns to 4 after its bytes.
        transfer.Transfer(m_Script, "m_Script", 0x4000001);
        transfer.Transfer(m_PathName, "m_PathName", 1);
    }

    // The flag is unused; answers true.
    virtual bool SetScript(const CoreString& text, bool flag);
    bool SetScript(const CoreString& text) { return SetScript(text, false); }
    const CoreString& GetScript() const { return m_Script; }
    const CoreString& GetPathName() const { return m_PathName; }
    void SetPathName(const CoreString& path) { m_PathName = path; }

    // A process-wide empty text; the script asset class answers its class
    // name instead.
    virtual const CoreString& GetScriptClassNameOrEmpty() const;

    static void RegisterClass();

protected:
    CoreString m_Script;
    CoreString m_PathName;
};
