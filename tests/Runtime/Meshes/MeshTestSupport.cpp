/*
 * Builds the world a mesh test runs in and records what meshes do there. SetUp puts the recording
 * device in place, starts the object world and registers the mesh classes together with message
 * callbacks. From then on buffer updates and draws end up in the device's vectors, and mesh
 * messages end up in the listeners, where a test reads them back. TearDown takes it down again,
 * objects first and the saved global caps last.
 */
#include "tests/Runtime/Meshes/MeshTestSupport.h"

#include <cstring>

#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/StripBuilder.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Empty because a test only needs a distinct pointer; the layout it stands for is at the same
// position in declarationLayouts.
class TestDeclaration : public VertexDeclaration
{
};

void RecordMessage(Object* receiver, int index, MessageData&)
{
    // The cast holds because AddMeshCallbacks registers this function for MeshListener alone.
    static_cast<MeshListener*>(receiver)->messages.push_back(GetMessageHandler().GetMessageName(index));
}

void AddMeshCallbacks(MessageHandler& h)
{
    h.RegisterMessageCallback(TypeOf<MeshListener>(), kOnDidModifyMesh, &RecordMessage, nullptr);
    h.RegisterMessageCallback(TypeOf<MeshListener>(), kOnDidModifyMeshBounds, &RecordMessage, nullptr);
    h.RegisterMessageCallback(TypeOf<MeshListener>(), kOnDidModifyMeshDelete, &RecordMessage, nullptr);
}
} // namespace

MeshTestDevice::~MeshTestDevice()
{
    // The device owns the declarations it handed out, so the pointers kept in draws are valid only
    // while it lives.
    for (VertexDeclaration* d : m_Declarations)
        delete d;
}

void MeshTestDevice::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                  uint32_t flags)
{
    updateBufferCalls++;
    updateUsages.push_back(uint32_t(usage));
    updateSizes.push_back(size);
    // Works only for buffers that really are RecordingBuffer objects; the cast is unchecked.
    RecordingBuffer* b = static_cast<RecordingBuffer*>(buffer);
    b->updates++;
    // Null data changes the size only: recorded bytes that still fit in the new size stay as they
    // were.
    if (data != nullptr)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        b->data.assign(p, p + size);
    }
    else
        b->data.resize(size);
    b->SetSize(size);
}

void* MeshTestDevice::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    if (failWrites)
        return nullptr;
    return RecordingGfxDevice::BeginBufferWrite(buffer, offset, size);
}

VertexDeclaration* MeshTestDevice::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    declarationLayouts.push_back(layout);
    // Equal layouts are not shared, so the number of entries is the number of requests.
    m_Declarations.push_back(new TestDeclaration);
    return m_Declarations.back();
}

void MeshTestDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    // The arrays are copied because the caller's pointers need not outlive the call, and the world
    // matrix is the one in force at this draw.
    DrawCall call{indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount),
                  std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), declaration, GetWorldMatrix()};
    draws.push_back(call);
}

void MeshTest::SetUp()
{
    // Saved before anything else runs, so changes a test makes to these globals do not reach the
    // next test.
    savedCaps = GetGraphicsCaps();
    savedMeshCaps = GetMeshDeviceCaps();
    m_Scope = new ScopedTestGfxDevice(device);
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    RegisterMeshModuleClasses();
    RegisterObjectClass<MeshListener, Zazav::Component>("MeshListener", "", 1043, false);
    FinishTestObjectWorld(&AddMeshCallbacks);
}

void MeshTest::TearDown()
{
    // Objects are destroyed while the world and the recording device are both still in place.
    DestroyAllTestObjects();
    EndTestObjectWorld();
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
    GetMeshDeviceCaps() = savedMeshCaps;
}

Mesh* MeshTest::NewMesh()
{
    return NewTestObject<Mesh>();
}

MeshListener* MeshTest::Listen(Mesh& mesh)
{
    MeshListener* listener = NewTestObject<MeshListener>();
    // The owner is set before the node is linked, so no message can find a node without its
    // receiver.
    listener->node.owner = listener;
    mesh.AddObjectUser(listener->node);
    return listener;
}

Mesh* MeshTest::MakeMesh(uint32_t vertexCount, const std::vector<int32_t>& triangles)
{
    Mesh* mesh = NewMesh();
    std::vector<Vector3f> positions;
    // Vertex 4, for example, lies at (4, 1, 0); four vertices span 0..3 in x and 0..2 in y.
    for (uint32_t i = 0; i < vertexCount; ++i)
        positions.push_back(Vector3f(float(i), float(i % 3), 0.0f));
    EXPECT_TRUE(mesh->SetVertices(positions.data(), vertexCount));
    if (!triangles.empty())
    {
        EXPECT_TRUE(mesh->SetIndicesFromInt32(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles,
                                              true));
    }
    return mesh;
}

std::vector<int32_t> MeshTest::Triangles(const Mesh& mesh)
{
    std::vector<int32_t> out;
    mesh.GetTriangles(out);
    return out;
}
