/*
 * Holds the process-wide pointers through which optional modules are reached, and a plain overlap
 * test between boxes that touches none of them.
 */
#include "Runtime/Objects/ModuleInterfaces.h"

#include <cmath>

// Each use defines a pointer private to this source file with its getter and setter. The setter
// returns the value just stored, not the previous one, and does not delete the object it replaces.
#define DEFINE_MODULE_SLOT(Name)                                                                                       \
    namespace                                                                                                          \
    {                                                                                                                  \
    Name* g_##Name = nullptr;                                                                                          \
    }                                                                                                                  \
    Name* Get##Name() { return g_##Name; }                                                                             \
    Name* Set##Name(Name* value) { return g_##Name = value; }

DEFINE_MODULE_SLOT(IAnimation)
DEFINE_MODULE_SLOT(IAnimationStateNetworkProvider)
DEFINE_MODULE_SLOT(IAudio)
DEFINE_MODULE_SLOT(ICloth)
DEFINE_MODULE_SLOT(IEnlighten)
DEFINE_MODULE_SLOT(IIMGUI)
DEFINE_MODULE_SLOT(IParticleSystem)
DEFINE_MODULE_SLOT(IPhysics)
DEFINE_MODULE_SLOT(IPhysics2D)
DEFINE_MODULE_SLOT(IRaycast)
DEFINE_MODULE_SLOT(ITerrainManager)
DEFINE_MODULE_SLOT(ITerrainPhysics)

bool AnyBoxOverlapsFour(const FourBoxesSoA& four, const BoxCenterExtent* boxes, size_t count)
{
    for (size_t b = 0; b < count; ++b)
    {
        const BoxCenterExtent& box = boxes[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            // Boxes meet on an axis when their centres lie no further apart than the two extents
            // added: centres 0 and 3 with extents 1 and 2 give 3 <= 3, so they count as touching.
            if (std::fabs(box.centerX - four.centerX[lane]) <= box.extentX + four.extentX[lane] &&
                std::fabs(box.centerY - four.centerY[lane]) <= box.extentY + four.extentY[lane] &&
                std::fabs(box.centerZ - four.centerZ[lane]) <= box.extentZ + four.extentZ[lane])
                return true;
        }
    }
    return false;
}
