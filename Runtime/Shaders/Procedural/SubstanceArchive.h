#pragma once

// SubstanceArchive: a package of procedural graphs. Its bytes live in a
// shared SubstanceArchiveData that the worker's snapshots also hold, so the
// package outlives the asset while a link still reads it. Type id 184.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Procedural/SubstanceTypes.h"

class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SubstanceArchive() override;

    template <class TF> void Transfer(TF& transfer);
    static void RegisterClass();

    SubstanceArchiveData* GetData() const { return m_Data; }

private:
    SubstanceArchiveData* m_Data;
};
