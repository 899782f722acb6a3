#pragma once

// The five bake floats shared by the serialized data and the container.

struct NavMeshParams
{
    float tileSize = 0.0f;
    float walkableHeight = 0.0f;
    float walkableRadius = 0.0f;
    float walkableClimb = 0.0f;
    float cellSize = 0.0f;

    static const char* GetTypeString() { return "NavMeshParams"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(walkableHeight, "walkableHeight");
        transfer.Transfer(walkableRadius, "walkableRadius");
        transfer.Transfer(walkableClimb, "walkableClimb");
        transfer.Transfer(cellSize, "cellSize");
    }
};

// Data may join a loaded container only when the first four agree (within
// 1e-5); the cell size is not compared.
bool sameBakeSettings(const NavMeshParams& a, const NavMeshParams& b);
