#include "Runtime/Shaders/Procedural/SubstanceArchive.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

SubstanceArchive::SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(NewSubstanceArchiveData())
{
}

SubstanceArchive::~SubstanceArchive()
{
    m_Data->Release();
}

void SubstanceArchive::RegisterClass()
{
    RegisterObjectClass<SubstanceArchive, NamedObject>("SubstanceArchive", "", 184, false);
}

template <class TF> void SubstanceArchive::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        // The worker reads the bytes of a package only while it holds a
        // reference; reading a package in place happens before any link.
        transfer.Transfer(m_Data->packageBytes, "m_PackageData");
        transfer.Align();
        transfer.Align();
    }
}
