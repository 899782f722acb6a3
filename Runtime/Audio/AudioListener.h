#pragma once

// AudioListener (persistent type id 81): the ear in the scene. While enabled
// and active it is in the audio manager's listener list and hands the kit
// its position, velocity and orientation each frame, or each fixed step when
// it rides on a rigid body (so its velocity follows the body's steps). The
// most recently enabled listener is the active one.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : AudioBehaviour(label, mode)
    {
    }
    ~AudioListener() override { m_ListenerNode.Unlink(); }

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { AudioBehaviour::Transfer(transfer); }

    enum VelocityUpdateMode
    {
        kVelocityUndecided = 0,
        kVelocityFixedSteps = 1,
        kVelocityFrames = 2,
    };

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void DoUpdate();
    // Moves the units of the filters on this object onto "FX_IgnoreVol",
    // in component order; runs again whenever a component is added.
    void ApplyFilters();
    // The kit is closing: the filters' units go with it.
    void ReleaseFilterDSPs();

    const Vector3f& GetVelocity() const { return m_Velocity; }
    // The position of the last update.
    const Vector3f& GetPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    // The last attributes handed to the kit (position, velocity, forward, up).
    const Vector3f* GetLastAttributes() const { return m_Sent; }

    SoundListNode<AudioListener> m_ListenerNode{this};

private:
    void FindVelocityUpdateMode();
    Vector3f GetWorldPosition() const;

    Vector3f m_LastPosition{0, 0, 0};
    Vector3f m_Velocity{0, 0, 0};
    int m_VelocityUpdateMode = kVelocityUndecided;
    Matrix4x4f m_WorldToLocal;
    Vector3f m_Sent[4] = {};
};

class GameObject;
// Frees the units of every filter (native and script) on the object.
void ReleaseFilterDSPsOf(GameObject& go);
