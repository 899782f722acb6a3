#include "Runtime/Terrain/SpeedTreeWindAsset.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Terrain/WindManager.h"

IMPLEMENT_OBJECT_SERIALIZE(SpeedTreeWindAsset)

SpeedTreeWindAsset::~SpeedTreeWindAsset()
{
    // A sweep at shutdown destroys without the clean-up step: the manager
    // must not keep a pointer into freed memory.
    if (WindManager* manager = GetWindManager())
        manager->UnregisterWind(m_Wind);
}

void SpeedTreeWindAsset::AfterLoad(int)
{
    // A NaN in the record would reach every vector of every tree using it.
    if (const int replaced = m_Wind.ReplaceNonFiniteValues(); replaced > 0)
        LogWarningObjectF(GetInstanceID(),
                          "SpeedTreeWindAsset \"%s\": %d wind values that are not finite were replaced by their "
                          "defaults.",
                          GetName(), replaced);
    if (WindManager* manager = GetWindManager())
        manager->RegisterWind(m_Wind);
}

void SpeedTreeWindAsset::CleanupOnDestroy()
{
    NamedObject::CleanupOnDestroy();
    if (WindManager* manager = GetWindManager())
        manager->UnregisterWind(m_Wind);
}

void SpeedTreeWindAsset::RegisterClass()
{
    RegisterObjectClass<SpeedTreeWindAsset, NamedObject>("SpeedTreeWindAsset", "", 228, false, false);
}
