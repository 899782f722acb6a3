#pragma once

// NamedObject: the base of every asset class that carries a name (meshes,
// materials, textures, clips ...). One serialized field, "m_Name". Abstract;
// persistent type id 130.

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Strings/ConstantString.h"

class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject)
public:
    // A new object's name is the pool's empty string.
    explicit NamedObject(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : EditorExtension(label, mode)
    {
    }

    const char* GetName() const override { return m_Name.c_str(); }
    // A different name (byte comparison) is stored under the object's own
    // label; the current name changes nothing, not even the shared string.
    void SetName(const char* name) override;

    // After EditorExtension's fields (none). A name read from a stream is
    // assigned with label String by the read backends.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", 1);
    }

    static void RegisterClass();

protected:
    ConstantString m_Name;
};
