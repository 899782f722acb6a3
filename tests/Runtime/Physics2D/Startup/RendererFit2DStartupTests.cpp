// On the booted player a 2D collider added beside a mesh renderer fits the
// mesh's bounds; without a renderer it keeps its defaults.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

// Boots a player in a child process, gives an object a mesh, and checks that 2D colliders added by
// class name take their size from the mesh's bounds, while one on an object with only a Transform
// stays 1 by 1. A first child writes the sample folder that the second one boots from. The parent
// judges each run by its exit status and output.
TEST(RendererFit2DStartup, CollidersAddedFromCodeFitTheMeshRenderer)
{
    ScratchFolder scratch("zz_phys2dfit");
    std::string folder = scratch.Path();
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        CHILD_CHECK(PlayerInitEngineGraphics());
        // A box from (0, 0, 0) to (2, 4, 1).
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f v[] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, 4, 1}};
        const int32_t t[] = {0, 1, 2, 1, 3, 2};
        CHILD_CHECK(mesh->SetVertices(v, 4));
        CHILD_CHECK(mesh->SetIndicesFromInt32(t, 6, 0, kMeshTopologyTriangles, true));
        GameObject* go =
            CreateGameObjectWithComponents("Drawn", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        CHILD_CHECK(go != nullptr);
        go->QueryComponent<MeshFilter>()->SetSharedMeshObject(mesh);

        CoreString error;
        auto* box = static_cast<BoxCollider2D*>(AddComponentByClassName(*go, "BoxCollider2D", &error));
        CHILD_CHECK(box != nullptr);
        // Bounds from (0, 0) to (2, 4) give the size 2 by 4 and the offset (1, 2), their centre.
        // The depth of 1 plays no part.
        CHILD_CHECK(box->m_Size == Vector2f(2, 4));
        CHILD_CHECK(box->m_Offset == Vector2f(1, 2));
        auto* circle = static_cast<CircleCollider2D*>(AddComponentByClassName(*go, "CircleCollider2D", &error));
        // The radius is half the longer side, 4 / 2 = 2; the shorter side would give 1.
        CHILD_CHECK(circle != nullptr && circle->m_Radius == 2.0f);

        GameObject* bare = CreateGameObjectWithComponents("Bare", true, 0, "Transform", nullptr);
        auto* plain = static_cast<BoxCollider2D*>(AddComponentByClassName(*bare, "BoxCollider2D", &error));
        CHILD_CHECK(plain != nullptr && plain->m_Size == Vector2f(1, 1));
        // Shutting down inside the child puts messages from the cleanup into the output searched
        // below.
        PlayerCleanup();
        PlayerPostCleanup();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}
