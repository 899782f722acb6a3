/*
 * Decides whether two bakes may share one mesh: tile size, agent height, radius and climb must
 * match within 1e-5.
 */
#include "Runtime/Navigation/NavMeshData.h"

#include <cmath>


bool sameBakeSettings(const NavMeshParams& a, const NavMeshParams& b)
{
    return std::fabs(a.tileSize - b.tileSize) <= 1e-5f && std::fabs(a.walkableHeight - b.walkableHeight) <= 1e-5f &&
           std::fabs(a.walkableRadius - b.walkableRadius) <= 1e-5f &&
           std::fabs(a.walkableClimb - b.walkableClimb) <= 1e-5f;
}
