/*
 * Gives the bundle manifest type its serialization code and class registration, and defines the
 * type names its tables are stored under.
 */
#include "Runtime/AssetBundles/AssetBundleManifest.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

// The header's extern declarations give these external linkage, so table types built on their
// addresses are the same everywhere.
const char* const kManifestMapName = "map";
const char* const kManifestSetName = "set";

IMPLEMENT_OBJECT_SERIALIZE(AssetBundleManifest)

// Hide flags written straight into the packed word, past any override.
AssetBundleManifest::AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    Object::SetHideFlags(61);
}

void AssetBundleManifest::RegisterClass()
{
    RegisterObjectClass<AssetBundleManifest, NamedObject>("AssetBundleManifest", "", 290, false);
}
