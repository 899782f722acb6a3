#pragma once

// Tree (persistent type id 193): on a tree model's game object, writes the
// wind into its renderer's property sheet whenever a camera is about to
// draw it. With a SpeedTreeWindAsset: the wind manager's full block (the
// billboard form on a billboard), computed once per time step by the first
// LOD level's tree and shared by the others; without: one "_Wind" vector
// from the wind zones at the renderer, in the object's local space.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindManager.h"

class Renderer;

class Tree : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Tree)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Tree(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Zazav::Component(label, mode)
    {
    }
    ~Tree() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Its game object's renderers send "OnWillRenderObject".
    uint32_t SupportedMessageMask() const override { return 16; }
    void WillDestroyWithGameObject() override;

    void OnWillRenderObject();
    // Whether SpeedTree wind drives the renderer now.
    bool UpdateSpeedTreeWind(SpeedTreeWindAsset& asset);

    void SetWindAsset(int32_t assetID) { m_SpeedTreeWindAsset = PPtr<SpeedTreeWindAsset>(assetID); }
    SpeedTreeWindAsset* GetWindAsset() const;
    float GetLastWindUpdateTime() const { return m_LastWindUpdateTime; }
    // What the renderer's SpeedTree flag would read: set by the last
    // OnWillRenderObject when the renderer is a MeshRenderer.
    bool IsSpeedTreeWindActive() const { return m_SpeedTreeWindActive; }
    const InstanceWindTimes& GetWindState() const { return m_WindState; }

private:
    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindUpdateTime = -1.0f;
    SpeedTreeLocalWind* m_WindHandle = nullptr; // the wind manager's
    InstanceWindTimes m_WindState;
    bool m_SpeedTreeWindActive = false;
};

template <class TransferFunction> void Tree::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}
