#pragma once

// SpeedTreeWindAsset (persistent type id 228): a named asset holding one
// tree wind. Loading registers its wind with the wind manager, which
// advances it while renderers use it; destruction unregisters it. Local
// winds copied from it live on without it.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

class SpeedTreeWindAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(SpeedTreeWindAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SpeedTreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode)
    {
    }
    ~SpeedTreeWindAsset() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Values that are not finite take their defaults (one warning naming
    // the asset), then the wind is registered.
    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;

    SpeedTreeWind& GetWind() { return m_Wind; }
    const SpeedTreeWind& GetWind() const { return m_Wind; }

private:
    SpeedTreeWind m_Wind;
};

template <class TransferFunction> void SpeedTreeWindAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The wind holds no references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_Wind, "m_Wind");
}
