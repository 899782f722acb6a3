#pragma once

// Two indexes that find assets by name instead of by reference.
//
// ResourceManager: the global manager of manager-context slot 12 (persistent
// type id 147): resource paths -> objects stored in the player's data files,
// and for each such object the objects it depends on. Read-only after load.
//
// BuiltinResourceManager: the fixed table of objects of the built-in
// resource file "Library/zazav default resources" (default shaders, font,
// primitive meshes, GUI skin, splash images), looked up by (name, class).
//
// Both are used from the main thread only and hold no locks.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Strings/CoreString.h"

// What the two indexes ask of the persistent manager; installed by it.
struct ResourceManagerHooks
{
    // Instance id for (file path, local file id), reserved when not known yet.
    int32_t (*instanceIDForLocalObject)(const char* path, int64_t localFileID);
    // The class recorded in its file for an id not in memory; null if unknown.
    const TypeRecord* (*storedTypeOfInstanceID)(int32_t instanceID);
};
void SetResourceManagerHooks(const ResourceManagerHooks* hooks);

// Keys compared byte for byte as unsigned bytes, the shorter first when one
// is a prefix of the other.
struct ResourcePathLess
{
    bool operator()(const CoreString& a, const CoreString& b) const;
};

struct ResourceManagerDependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>, LabelAllocator<PPtr<Object>, kMemResource>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::multimap<CoreString, PPtr<Object>, ResourcePathLess,
                          LabelAllocator<std::pair<const CoreString, PPtr<Object>>, kMemResource>>
        Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;
    typedef std::vector<ResourceManagerDependency, LabelAllocator<ResourceManagerDependency, kMemResource>>
        DependencyList;

    using GlobalGameManager::GlobalGameManager;

    bool ReservedQuery() const override { return true; }

    // Entries whose key equals the path with A-Z lowered.
    Range GetPathRange(const char* path) const;
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }

    // Loads what the resource depends on, depth first in stored order: every
    // script first (pass one), then everything (pass two). The resource
    // itself is not loaded.
    void PreloadDependencies(int32_t instanceID);
    // Appends the resource and its transitive dependencies, each id once
    // across all calls sharing the list.
    void CollectDependencies(int32_t instanceID, dynamic_array<int32_t>& list) const;

    // Editing (tools and tests; the player only reads).
    void AddResource(const char* path, int32_t instanceID);
    void AddDependencies(int32_t instanceID, const int32_t* dependencies, size_t count);
    const DependencyList& GetDependentAssets() const { return m_DependentAssets; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
        if (transfer.IsReading())
            SortDependentAssets();
    }

    static void RegisterClass();

private:
    void SortDependentAssets();
    const ResourceManagerDependency* FindDependency(int32_t instanceID) const;

    Container m_Container;
    // Sorted by the instance id of m_Object.
    DependencyList m_DependentAssets;
};

ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerIfExists();

struct BuiltinResource
{
    const char* name;
    const TypeRecord* type;
    int32_t localFileID;
    int32_t instanceID;
};

class BuiltinResourceManager
{
public:
    // Sets the file path, registers the table's rows and sorts them.
    void InitializeResources();
    void RegisterResource(int32_t localFileID, const char* name, const TypeRecord* type);
    // 0 when no entry has exactly this name and type; loads nothing.
    int32_t GetResourceInstanceID(const TypeRecord* type, const char* name) const;
    // Loads on first use. Null (with the "could not be loaded" error) for an
    // unknown pair or an object of another class; null without a message
    // before the table is ready, except for "Soft.psd".
    Object* GetResource(const TypeRecord* type, const char* name);
    // Destroys every entry's object that is in memory, then empties the table.
    void DestroyAllResources();

    bool AreResourcesReady() const { return m_ResourcesReady; }
    const CoreString& GetFilePath() const { return m_FilePath; }
    const dynamic_array<BuiltinResource>& GetEntries() const { return m_Entries; }

private:
    const BuiltinResource* Find(const TypeRecord* type, const char* name) const;

    dynamic_array<BuiltinResource> m_Entries{kMemResource};
    CoreString m_FilePath;
    bool m_ResourcesReady = false;
};

// The one instance, from engine initialisation to engine clean-up (an
// initialise/clean-up record of order 0).
void CreateBuiltinResourceManager();
void DestroyBuiltinResourceManager();
BuiltinResourceManager& GetBuiltinResourceManager();
// Fills the table; once, from graphics start-up.
void InitializeBuiltinResources();
