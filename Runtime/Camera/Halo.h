#pragma once

// Halos: soft discs around points, the Halo component's and the lights'.
// Every halo is an entry of the process-wide HaloManager; each camera draws
// them all after the scene in one triangle strip, facing the camera and
// fading as it comes close.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"

class ShaderPropertySheet;

struct HaloEntry
{
    Vector3f position{0, 0, 0};
    Vector3f cameraPosition{0, 0, 0}; // filled while drawing
    uint32_t color = 0xFF000000u;     // packed RGBA, red in the lowest byte
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
};

// Halos per geometry job and vertices per halo.
enum
{
    kHalosPerChunk = 64,
    kHaloVertexCount = 21,
    kHaloVertexStride = 24,
};

class HaloManager
{
public:
    HaloManager();

    int AddHalo();
    void DeleteHalo(int handle);
    // Null when no entry has the handle.
    HaloEntry* FindHalo(int handle);
    void UpdateHalo(int handle, const Vector3f& position, uint32_t color, float size, uint32_t layerMask);
    const dynamic_array<HaloEntry>& GetHalos() const { return m_Halos; }

    // Draws every halo in front of the current camera in its culling mask.
    void RenderHalos(bool replacementShader, ShaderPropertySheet& properties, const Matrix4x4f& worldToCamera);
    // The vertex counts of the chunks the last RenderHalos wrote.
    const dynamic_array<uint32_t>& GetLastChunkVertexCounts() const { return m_LastChunks; }

private:
    dynamic_array<HaloEntry> m_Halos;
    dynamic_array<uint32_t> m_LastChunks;
};

HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();

// The packed colour of a halo at camera-space depth z with radius a, with
// the fade between one and two radii; linear space converts it.
uint32_t HaloFadedColor(uint32_t color, float z, float a, bool linear);
// The 21 strip vertices of one halo (position, packed colour, uv; 24 bytes
// each) around a camera-space position.
void BuildHaloStrip(const Vector3f& cameraPosition, float size, uint32_t color, void* out);

class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Halo(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void Reset() override;
    void AfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void UpdateManagerEntry();

    int GetHandle() const { return m_Handle; }
    void SetColor(ColorRGBA32 c) { m_Color = c; }
    void SetSize(float s) { m_Size = s; }

    static void RegisterClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_Size, "m_Size");
    }

private:
    ColorRGBA32 m_Color{128, 128, 128, 255};
    float m_Size = 5.0f;
    int32_t m_Handle = 0;
};

// Exists for its files; halos are drawn by every camera.
class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    using Behaviour::Behaviour;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Behaviour::Transfer(transfer); }
};

void RegisterHaloClasses();
