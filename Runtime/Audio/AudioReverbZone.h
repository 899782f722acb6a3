#pragma once

// AudioReverbZone (persistent type id 167): a reverb region in the scene.
// While enabled and active it owns one 3D reverb of the kit, placed at the
// zone with its two radii and moved every frame by the audio manager. Its
// character is one of 27 presets, or its own fields (any other preset
// number). Property changes reach the kit only on load and on joining.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/audio/AudioKit.h"

class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioReverbZone() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static constexpr int kPresetCount = 27;

    void CheckConsistency() override;
    void Reset() override;
    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override { Cleanup(); }
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The preset's row, or for any number outside 0..26 the user record:
    // the "off" row carrying this zone's own levels and times.
    FMOD_REVERB_PROPERTIES GetReverbProperties(int preset) const;
    void ApplyPreset();
    void Init();
    void UpdateReverb();
    void ReleaseReverb();
    void Cleanup();
    FMOD::Reverb* GetKitReverb() const { return m_KitReverb; }

    SoundListNode<AudioReverbZone> m_ZoneNode{this};

    float m_MinDistance = 10.f;
    float m_MaxDistance = 15.f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = 0;
    int32_t m_RoomHF = 0;
    float m_DecayTime = 0.f;
    float m_DecayHFRatio = 0.f;
    int32_t m_Reflections = 0;
    float m_ReflectionsDelay = 0.f;
    int32_t m_Reverb = 0;
    float m_ReverbDelay = 0.f;
    float m_HFReference = 0.f;
    float m_RoomRolloffFactor = 0.f;
    float m_Diffusion = 0.f;
    float m_Density = 0.f;
    float m_LFReference = 0.f;
    int32_t m_RoomLF = 0;

private:
    void SetKit3DAttributes();

    FMOD::Reverb* m_KitReverb = nullptr;
};
