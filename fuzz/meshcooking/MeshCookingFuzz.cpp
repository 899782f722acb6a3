// Reads arbitrary bytes as cooked mesh data, as a mesh collider's stored
// bytes are read: the first byte picks a triangle mesh or a hull. A mesh the
// kit makes from them must hold only triangles over its own vertices; every
// other input is refused without reading past the bytes.
#include <cstdint>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "platform/physics/PxPhysicsKit.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        SetConsoleHook(Quiet);
        InitializePhysics();
        return true;
    }();
    (void)once;
    if (size < 1 || GetPhysicsSDK() == nullptr)
        return 0;
    const bool convex = (data[0] & 1) != 0;
    void* kit = CreateMeshFromCookedData(convex, data + 1, uint32_t(size - 1));
    if (kit == nullptr)
        return 0;
    if (!convex)
    {
        auto* mesh = static_cast<physx::PxTriangleMesh*>(kit);
        const uint32_t vertices = mesh->getNbVertices();
        for (uint32_t i = 0; i < mesh->getNbTriangles() * 3; ++i)
            if (mesh->getTriangles()[i] >= vertices)
                std::abort();
    }
    ReleaseKitMesh(kit, convex);
    return 0;
}
