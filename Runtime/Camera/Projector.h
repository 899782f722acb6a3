#pragma once

// Projector (persistent type id 119): the serialized data of a component
// that projects a material onto the renderers inside its frustum. Only the
// stored fields, their transfer and construction live here; projecting is
// not part of this class yet. Main thread.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Serialize/ObjectTransfer.h"

// The layers a projector leaves alone ("BitField": version 2, one
// "m_Bits" with meta flags 0x400001).
struct ProjectorLayerMask
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

class Projector : public Behaviour
{
    DECLARE_OBJECT_CLASS(Projector)
    DECLARE_OBJECT_SERIALIZE()

public:
    explicit Projector(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Projector() override;
    static void RegisterClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float v) { m_NearClipPlane = v; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float v) { m_FarClipPlane = v; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float v) { m_FieldOfView = v; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float v) { m_AspectRatio = v; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool v) { m_Orthographic = v; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float v) { m_OrthographicSize = v; }
    int32_t GetMaterialID() const { return m_Material; }
    void SetMaterialID(int32_t id) { m_Material = id; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t bits) { m_IgnoreLayers.m_Bits = bits; }

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    float m_OrthographicSize = 10.0f;
    // In memory the mask comes before the material; the stream has the
    // material first.
    ProjectorLayerMask m_IgnoreLayers;
    int32_t m_Material = 0;
    bool m_Orthographic = false;
};
