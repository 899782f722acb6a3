#pragma once

// The two navigation settings managers: NavMeshProjectSettings (global
// manager slot 15, type id 126), the project's table of 32 areas with their
// traversal costs, and NavMeshSettings (per-scene slot 27, type id 196), the
// scene's reference to its baked data. NavMeshSettings' class
// initialisation starts the navigation module and hooks it to scene loads,
// unloads and the unused-asset collection.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

struct NavMeshAreaData
{
    std::string name;
    float cost = 1.0f;

    static const char* GetTypeString() { return "NavMeshAreaData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(cost, "cost");
    }
};

enum
{
    kNavAreaCount = 32
};

class NavMeshProjectSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshProjectSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit NavMeshProjectSettings(MemLabelIdentifier label = kMemAI, ObjectCreationMode mode = kCreateObjectDefault)
        : GlobalGameManager(label, mode)
    {
        for (NavMeshAreaData& a : m_Areas)
            a.cost = 1.0f;
    }
    static void RegisterClass();
    // "Walkable" 1, "Not Walkable" 1, "Jump" 2; the rest keep their names, cost 1.
    void Reset() override;
    // 0 with "Index out of bounds" for an area of 32 or more.
    float GetAreaCost(uint32_t index) const;

    NavMeshAreaData m_Areas[kNavAreaCount];

    static const char* GetTypeString() { return "NavMeshProjectSettings"; }
    template <class TF> void Transfer(TF& transfer);
};

class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit NavMeshSettings(MemLabelIdentifier label = kMemAI, ObjectCreationMode mode = kCreateObjectDefault)
        : LevelGameManager(label, mode)
    {
    }
    static void RegisterClass();
    // Whether the reference resolves (loading the data when needed).
    bool HasNavMeshData() const;

    PPtr<NavMeshData> m_NavMeshData;

    static const char* GetTypeString() { return "NavMeshSettings"; }
    template <class TF> void Transfer(TF& transfer)
    {
        LevelGameManager::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_NavMeshData, "m_NavMeshData");
    }
};

// The project's areas (manager slot 15), or null.
NavMeshProjectSettings* GetNavMeshProjectSettings();

// The navigation classes' type records (data, both settings, agent).
void RegisterNavigationModuleClasses();
// NavMeshSettings' class initialisation and cleanup.
void RegisterNavigationModule();
void UnregisterNavigationModule();

template <class TF> void NavMeshProjectSettings::Transfer(TF& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    std::vector<NavMeshAreaData> areas(m_Areas, m_Areas + kNavAreaCount);
    bool present = true;
    if constexpr (requires { transfer.BeginField("", "", nullptr, 0); } && TF::IsReading())
    {
        // The converting read copies back only what the stored data held.
        areas.clear();
        transfer.Transfer(areas, "areas");
        present = !areas.empty();
    }
    else
        transfer.Transfer(areas, "areas");
    if constexpr (TF::IsReading())
    {
        // A longer stored table is read whole and cut at 32; a shorter one
        // leaves the entries after it as they were.
        if (present)
            for (size_t i = 0; i < areas.size() && i < size_t(kNavAreaCount); ++i)
                m_Areas[i] = areas[i];
    }
    if (m_Areas[0].name == "Default")
        m_Areas[0].name.assign("Walkable", 8);
}
