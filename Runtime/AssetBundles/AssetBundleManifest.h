#pragma once

// AssetBundleManifest: what a bundle build wrote about all its bundles, by
// index: names, which have variants, content hashes and dependencies.
// Persistent type id 290. Tables are flat arrays kept in stored order
// (the writer's ascending index).

#include <cstdint>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/Hash128.h"

// A flat sorted array stored under a type name of its own ("map", "set").
template <class T, const char* const* Name> struct ManifestTable : std::vector<T>
{
};

template <class T, const char* const* Name> struct SerializeTraits<ManifestTable<T, Name>>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef T value_type;
    static const char* GetTypeString() { return *Name; }
    static void Resize(ManifestTable<T, Name>& c, size_t n) { c.resize(n); }
};

extern const char* const kManifestMapName;
extern const char* const kManifestSetName;

typedef ManifestTable<int32_t, &kManifestSetName> ManifestIndexSet;

struct AssetBundleInfo
{
    Hash128 AssetBundleHash;
    ManifestIndexSet AssetBundleDependencies;

    static const char* GetTypeString() { return "AssetBundleInfo"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(AssetBundleHash, "AssetBundleHash");
        transfer.Transfer(AssetBundleDependencies, "AssetBundleDependencies");
    }
};

template <class Second> struct ManifestPair
{
    int32_t first = 0;
    Second second;

    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class AssetBundleManifest : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundleManifest)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    template <class TF> void Transfer(TF& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(AssetBundleNames, "AssetBundleNames");
        transfer.Transfer(AssetBundlesWithVariant, "AssetBundlesWithVariant");
        transfer.Transfer(AssetBundleInfos, "AssetBundleInfos");
    }

    ManifestTable<ManifestPair<ConstantString>, &kManifestMapName> AssetBundleNames;
    ManifestIndexSet AssetBundlesWithVariant;
    ManifestTable<ManifestPair<AssetBundleInfo>, &kManifestMapName> AssetBundleInfos;

    static void RegisterClass();
};
