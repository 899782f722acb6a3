#pragma once
// CameraPostEffect: the base of the post-effect family of camera image
// effects. Every rendered frame an effect checks the device and turns each of
// its shaders into a material (made once, kept while its shader stays the
// same); when something it needs is missing it switches itself off so the
// engine stops calling it. Main thread only, inside the engine's messages.
#include <cstdint>

#include "engine-api/Material.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Texture.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Camera;
}

namespace zz::game
{

class CameraPostEffect : public ZazavEngine::MonoBehaviour
{
public:
    // Engine values the family uses.
    static constexpr int32_t kNeverSavedHideFlags = 52;
    static constexpr int32_t kFormatDepth = 1;
    static constexpr int32_t kFormatHalfFloat = 2;
    static constexpr int32_t kDepthBit = 1;
    static constexpr int32_t kComputeShaderLevel = 50;
    static constexpr int32_t kQuadsMode = 7;
    static constexpr int32_t kWrapClamp = 1;
    static constexpr int32_t kLinearColorSpace = 1;

    static constexpr const char* kMissingShaderLead = "Missing shader in ";
    static constexpr const char* kUnsupportedLead = "The shader ";
    static constexpr const char* kUnsupportedMiddle = " on effect ";
    static constexpr const char* kUnsupportedTail = " is not supported on this platform!";
    static constexpr const char* kRetiredTail = " is retired and no longer checked.";
    static constexpr const char* kNoCheckLead = "CheckResources () for ";
    static constexpr const char* kNoCheckTail = " should be overwritten.";
    static constexpr const char* kAutoDisabledLead = "The image effect ";
    static constexpr const char* kAutoDisabledTail = " has been disabled as it's not supported on the current platform.";
    static constexpr const char* kBadSettingsLead = "The image effect ";
    static constexpr const char* kBadSettingsTail = " has settings out of range; the frame is passed through: ";

    bool hdrTexturesSupported = true;
    bool computeEffectsSupported = false;
    bool effectSupported = true;
    // Not serialized: one warning per bad setting until it is mended.
    bool badSettingsWarned = false;

    virtual ~CameraPostEffect() = default;

    // The overridable operations, in their slot order.
    virtual ZazavEngine::Material* AcquireMaterial(ZazavEngine::Shader* shader, ZazavEngine::Material* material);
    virtual ZazavEngine::Material* AcquireMaterialQuiet(ZazavEngine::Shader* shader, ZazavEngine::Material* material);
    virtual void OnEnable();
    virtual bool VerifySupport();
    virtual bool PrepareResources();
    virtual void Start();
    virtual bool VerifySupport(bool needDepth);
    virtual bool VerifySupport(bool needDepth, bool needHalfFloat);
    virtual bool SupportsComputeEffects();
    virtual void WarnAutoDisabled();
    virtual bool CheckRetiredShader(ZazavEngine::Shader* shader);
    virtual void MarkUnsupported();
    virtual void DrawEdgeFrame(ZazavEngine::RenderTexture* destination, ZazavEngine::Material* material);

    // The one-pixel frame along the destination's four edges, drawn with
    // every pass of the material (also PostEffectDrawHelper's).
    static void DrawEdgeFrameQuads(ZazavEngine::RenderTexture* destination, ZazavEngine::Material* material);

    // Settings an effect found unusable this frame: warns once (until the
    // settings are good again, see SettingsGood), copies the source and
    // returns true so the caller stops.
    bool PassThroughBadSettings(const char* what, ZazavEngine::RenderTexture* source,
                                ZazavEngine::RenderTexture* destination);
    void SettingsGood() { badSettingsWarned = false; }

    // Told of every frame an effect rendered through its shaders (not of
    // frames it passed through); the effect stage listens.
    static inline void (*rendered)(CameraPostEffect* effect) = nullptr;
    void NoteRendered()
    {
        if (rendered != nullptr)
            rendered(this);
    }

protected:
    ZazavEngine::Camera* OwnCamera();
};

// "Image Effects/Camera Info": no behaviour at all.
class CameraInfoComponent : public ZazavEngine::MonoBehaviour
{
};

// Property ids by name, looked up once per process (ids stay fixed).
int32_t EffectPropertyId(const char* name);
// True for a finite float.
inline bool IsFinite(float v)
{
    return v == v && v - v == 0.0f;
}

void RegisterCameraPostEffectClasses(script::ImageBuilder& image);
} // namespace zz::game
