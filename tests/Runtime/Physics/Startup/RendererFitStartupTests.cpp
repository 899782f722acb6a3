// On the booted player a box collider added beside a mesh renderer fits the
// mesh's bounds, a joint's anchor sits on their top, and a mesh collider
// takes the filter's mesh.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

// Boots the player without a window in a child process, builds a mesh of known bounds in code and
// checks what colliders and a joint take from it when they are added by class name. A first child
// writes the sample data that the second one boots from, so its failure ends the test at once.
// Checks inside the child reach the parent only through the exit status and the output.
TEST(RendererFitStartup, CollidersAndJointsAddedFromCodeFitTheMeshRenderer)
{
    ScratchFolder scratch("zz_physfit");
    std::string folder = scratch.Path();
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        CHILD_CHECK(PlayerInitEngineGraphics());
        // A box from (0, 0, 0) to (2, 4, 1).
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The last vertex alone gives the bounds their depth of 1; the other three lie in the
        // plane z 0.
        const Vector3f v[] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, 4, 1}};
        const int32_t t[] = {0, 1, 2, 1, 3, 2};
        CHILD_CHECK(mesh->SetVertices(v, 4));
        CHILD_CHECK(mesh->SetIndicesFromInt32(t, 6, 0, kMeshTopologyTriangles, true));
        GameObject* go = CreateGameObjectWithComponents("Drawn", true, 0, "Transform", "MeshFilter", "MeshRenderer",
                                                        "Rigidbody", nullptr);
        CHILD_CHECK(go != nullptr);
        // The mesh has to be set before the colliders are added, since they are fitted while being
        // added.
        go->QueryComponent<MeshFilter>()->SetSharedMeshObject(mesh);

        CoreString error;
        auto* box = static_cast<BoxCollider*>(AddComponentByClassName(*go, "BoxCollider", &error));
        CHILD_CHECK(box != nullptr);
        // The size is the whole extent, and the centre is half of it because the bounds start at
        // the origin.
        CHILD_CHECK(box->GetSize() == Vector3f(2, 4, 1));
        CHILD_CHECK(box->GetCenter() == Vector3f(1, 2, 0.5f));
        auto* hinge = static_cast<Zazav::HingeJoint*>(AddComponentByClassName(*go, "HingeJoint", &error));
        // Only y follows the bounds, to their top at 4; x and z stay 0 and not at the middle, 1
        // and 0.5.
        CHILD_CHECK(hinge != nullptr && hinge->GetAnchor() == Vector3f(0, 4, 0));
        auto* collider = static_cast<MeshCollider*>(AddComponentByClassName(*go, "MeshCollider", &error));
        CHILD_CHECK(collider != nullptr && collider->GetMesh() == mesh->GetInstanceID());

        // Without a renderer the defaults.
        GameObject* bare = CreateGameObjectWithComponents("Bare", true, 0, "Transform", nullptr);
        auto* plain = static_cast<BoxCollider*>(AddComponentByClassName(*bare, "BoxCollider", &error));
        CHILD_CHECK(plain != nullptr && plain->GetSize() == Vector3f(1, 1, 1));
        PlayerCleanup();
        PlayerPostCleanup();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // Without its first letter the word matches in both spellings, "Error" and "error", so a
    // logged error fails the test even when the status is 0.
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}
