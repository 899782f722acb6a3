#pragma once

// Serialized forms of the two navigation settings managers: the project's
// table of 32 areas and the scene's reference to its baked data. Their
// manager objects (type records, defaults) come with the navigation manager;
// these are the transfers.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshData.h"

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

class NavMeshProjectSettings
{
public:
    NavMeshAreaData m_Areas[kNavAreaCount];

    static const char* GetTypeString() { return "NavMeshProjectSettings"; }
    template <class TF> void Transfer(TF& transfer);
};

class NavMeshSettings
{
public:
    NavObjectRef m_NavMeshData;

    static const char* GetTypeString() { return "NavMeshSettings"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_NavMeshData, "m_NavMeshData");
    }
};

template <class TF> void NavMeshProjectSettings::Transfer(TF& transfer)
{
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
