/*
 * Gives image effects their device check, their shader-to-material step and their fallbacks. A
 * derived PrepareResources calls VerifySupport first, which resets effectSupported, and then
 * acquires materials; a failure in either goes through MarkUnsupported, which clears the flag and
 * disables the component. Reversing that order would erase a failure already recorded. Unusable
 * settings take a milder path: the frame is copied and the component stays enabled.
 */
#include "game/effects/image/CameraPostEffect.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine-api/Camera.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Debug.h"
#include "engine-api/GL.h"
#include "engine-api/Graphics.h"
#include "engine-api/HideFlags.h"
#include "engine-api/SystemInfo.h"
#include "game/effects/image/ImageEffectText.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Material;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;
using ZazavEngine::Shader;

// The name must stay alive and unchanged for the life of the process, as a string constant does,
// because the map compares pointers and not text. Equal text at two addresses only costs a second
// entry with the same id. The map has no lock, so calls must stay on one thread.
int32_t EffectPropertyId(const char* name)
{
    // Keyed by the literal's address: a frame looks its names up without
    // allocating.
    static std::unordered_map<const char*, int32_t> ids;
    auto it = ids.find(name);
    if (it != ids.end())
        return it->second;
    const int32_t id = Shader::PropertyToID(script::StringNew(name));
    ids.emplace(name, id);
    return id;
}

ZazavEngine::Camera* CameraPostEffect::OwnCamera()
{
    return GetComponent<ZazavEngine::Camera>();
}

// Returns the caller's material while it still fits the shader, otherwise a new one or null. A
// missing shader disables the component but leaves effectSupported true, so callers must test the
// material for null even when PrepareResources succeeds. An unsupported shader clears both.
Material* CameraPostEffect::AcquireMaterial(Shader* shader, Material* material)
{
    if (!Object::op_Implicit(shader))
    {
        ZazavEngine::Debug::Log(script::StringNew((std::string(kMissingShaderLead) + TextOf(this)).c_str()));
        set_enabled(false);
        return nullptr;
    }
    const bool supported = shader->get_isSupported();
    // Comparing the shader makes a swapped shader take effect: the old material no longer matches
    // and a new one is built.
    if (supported && Object::op_Implicit(material) && material->get_shader() == shader)
        return material;
    if (!supported)
    {
        MarkUnsupported();
        ZazavEngine::Debug::Log(script::StringNew((std::string(kUnsupportedLead) + TextOf(shader) + kUnsupportedMiddle +
                                                   TextOf(this) + kUnsupportedTail)
                                                      .c_str()));
        return nullptr;
    }
    auto* made = script::New<Material>();
    made->ConstructWithShader(shader);
    made->set_hideFlags(static_cast<ZazavEngine::HideFlags>(kNeverSavedHideFlags));
    return Object::op_Implicit(made) ? made : nullptr;
}

// Works like AcquireMaterial but changes neither the enabled state nor effectSupported. A missing
// shader is still logged, an unsupported one returns null silently, and the caller decides whether
// that is fatal.
Material* CameraPostEffect::AcquireMaterialQuiet(Shader* shader, Material* material)
{
    if (!Object::op_Implicit(shader))
    {
        ZazavEngine::Debug::Log(script::StringNew((std::string(kMissingShaderLead) + TextOf(this)).c_str()));
        return nullptr;
    }
    const bool supported = shader->get_isSupported();
    if (supported && Object::op_Implicit(material) && material->get_shader() == shader)
        return material;
    if (!supported)
        return nullptr;
    auto* made = script::New<Material>();
    made->ConstructWithShader(shader);
    made->set_hideFlags(static_cast<ZazavEngine::HideFlags>(kNeverSavedHideFlags));
    return Object::op_Implicit(made) ? made : nullptr;
}

// MarkUnsupported cleared this flag when it disabled the component; enabling it again gives the
// effect a fresh start until the next device check.
void CameraPostEffect::OnEnable()
{
    effectSupported = true;
}

bool CameraPostEffect::VerifySupport()
{
    return VerifySupport(false);
}

// The base version checks nothing: it warns and returns the flag as it stands. Effects override it
// with their real check.
bool CameraPostEffect::PrepareResources()
{
    ZazavEngine::Debug::LogWarning(script::StringNew((std::string(kNoCheckLead) + TextOf(this) + kNoCheckTail).c_str()));
    return effectSupported;
}

void CameraPostEffect::Start()
{
    // The call is virtual, so a derived effect's own check runs here once, before any check it
    // makes while rendering.
    PrepareResources();
}

bool CameraPostEffect::VerifySupport(bool needDepth)
{
    using ZazavEngine::SystemInfo;
    // Each call judges the device afresh, so an earlier failure does not stick.
    effectSupported = true;
    hdrTexturesSupported = SystemInfo::SupportsRenderTextureFormat(kFormatHalfFloat);
    computeEffectsSupported =
        SystemInfo::get_graphicsShaderLevel() >= kComputeShaderLevel && SystemInfo::get_supportsComputeShaders();
    if (!SystemInfo::get_supportsImageEffects())
    {
        MarkUnsupported();
        return false;
    }
    if (needDepth)
    {
        if (!SystemInfo::SupportsRenderTextureFormat(kFormatDepth))
        {
            MarkUnsupported();
            return false;
        }
        // An effect that needs depth on an object without a camera gets
        // none; the frame still renders with what the camera has.
        ZazavEngine::Camera* camera = OwnCamera();
        // The depth bit is added to the camera's current mode, so depth modes requested by others
        // stay on.
        if (Object::op_Implicit(camera))
            camera->set_depthTextureMode(camera->get_depthTextureMode() | kDepthBit);
    }
    return true;
}

bool CameraPostEffect::VerifySupport(bool needDepth, bool needHalfFloat)
{
    // This call also refreshes hdrTexturesSupported, which the next test reads, so it has to come
    // first.
    if (!VerifySupport(needDepth))
        return false;
    if (needHalfFloat && !hdrTexturesSupported)
    {
        MarkUnsupported();
        return false;
    }
    return true;
}

bool CameraPostEffect::SupportsComputeEffects()
{
    return computeEffectsSupported;
}

void CameraPostEffect::WarnAutoDisabled()
{
    ZazavEngine::Debug::LogWarning(
        script::StringNew((std::string(kAutoDisabledLead) + TextOf(this) + kAutoDisabledTail).c_str()));
}

bool CameraPostEffect::CheckRetiredShader(Shader* shader)
{
    ZazavEngine::Debug::Log(script::StringNew(
        (std::string(kUnsupportedLead) + TextOf(shader) + kUnsupportedMiddle + TextOf(this) + kRetiredTail).c_str()));
    // The effect is marked unsupported only for a missing or unsupported shader, yet the result is
    // false in either case.
    if (!Object::op_Implicit(shader) || !shader->get_isSupported())
        MarkUnsupported();
    return false;
}

void CameraPostEffect::MarkUnsupported()
{
    // Disabling stops later engine calls, while the cleared flag makes the check already under way
    // return false for the current frame. Nothing in this class enables the component again.
    set_enabled(false);
    effectSupported = false;
}

void CameraPostEffect::DrawEdgeFrame(RenderTexture* destination, Material* material)
{
    DrawEdgeFrameQuads(destination, material);
}

void CameraPostEffect::DrawEdgeFrameQuads(RenderTexture* destination, Material* material)
{
    using ZazavEngine::GL;
    RenderTexture::set_active(destination);
    GL::PushMatrix();
    // The orthographic setup makes vertex coordinates run from 0 to 1 across the target, which is
    // why one pixel is expressed as 1/w and 1/h below.
    GL::LoadOrtho();
    // The back buffer has no texture object here: a zero size draws nothing.
    const int32_t w = Object::op_Implicit(destination) ? destination->get_width() : 0;
    const int32_t h = Object::op_Implicit(destination) ? destination->get_height() : 0;
    // Zero passes skips the drawing loop for a missing material or an empty target, while the
    // matrix push and pop still pair up.
    const int32_t passes = Object::op_Implicit(material) && w > 0 && h > 0 ? material->get_passCount() : 0;
    // At a width of 100, px is 0.01: the left strip spans 0 to 0.01 and the right one 0.99 to 1.
    const float px = w > 0 ? 1.0f / float(w) : 0.0f;
    const float py = h > 0 ? 1.0f / float(h) : 0.0f;
    const float quads[4][4] = {
        {0.0f, 0.0f, px, 1.0f},         // left
        {1.0f - px, 0.0f, 1.0f, 1.0f},  // right
        {0.0f, 0.0f, 1.0f, py},         // bottom
        {0.0f, 1.0f - py, 1.0f, 1.0f}}; // top
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        // The pass has to be set before the quads begin. Every pass draws all four strips, and the
        // corner pixels are covered by two of them.
        material->SetPass(pass);
        GL::Begin(kQuadsMode);
        for (const auto& q : quads)
        {
            // The vertical texture coordinate runs against the vertex coordinate: the lower edge
            // gets 1 and the upper edge 0.
            GL::TexCoord2(0.0f, 1.0f);
            GL::Vertex3(q[0], q[1], 0.1f);
            GL::TexCoord2(1.0f, 1.0f);
            GL::Vertex3(q[2], q[1], 0.1f);
            GL::TexCoord2(1.0f, 0.0f);
            GL::Vertex3(q[2], q[3], 0.1f);
            GL::TexCoord2(0.0f, 0.0f);
            GL::Vertex3(q[0], q[3], 0.1f);
        }
        GL::End();
    }
    GL::PopMatrix();
}

bool CameraPostEffect::PassThroughBadSettings(const char* what, RenderTexture* source, RenderTexture* destination)
{
    // One flag serves all of an effect's settings, so a second, different bad setting stays
    // unreported until SettingsGood has run.
    if (!badSettingsWarned)
    {
        badSettingsWarned = true;
        ZazavEngine::Debug::LogWarning(
            script::StringNew((std::string(kBadSettingsLead) + TextOf(this) + kBadSettingsTail + what).c_str()));
    }
    ZazavEngine::Graphics::Blit(source, destination);
    return true;
}

void RegisterCameraPostEffectClasses(script::ImageBuilder& image)
{
    using C = CameraPostEffect;
    using ZazavEngine::RenderTexture;
    // VerifySupport is overloaded, so the cast is needed to pick the version that takes one bool.
    image.Class<C>("", "CameraPostEffect")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(C, hdrTexturesSupported), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, computeEffectsSupported), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, effectSupported), script::kFieldPrivate)
        .Method(ZZ_MEMBER(C, OnEnable))
        .Method(ZZ_MEMBER(C, Start))
        .Method(ZZ_MEMBER(C, SupportsComputeEffects))
        .Method(ZZ_MEMBER(C, WarnAutoDisabled))
        .Method(ZZ_MEMBER(C, MarkUnsupported))
        .Method(ZZ_MEMBER(C, CheckRetiredShader))
        .Method(ZZ_MEMBER(C, DrawEdgeFrame))
        .Method(ZZ_MEMBER(C, AcquireMaterial))
        .Method(ZZ_MEMBER(C, AcquireMaterialQuiet))
        .Method("PrepareResources", static_cast<bool (C::*)()>(&C::PrepareResources))
        .Method("VerifySupport", static_cast<bool (C::*)(bool)>(&C::VerifySupport));
    image.Class<CameraInfoComponent>("", "CameraInfoComponent").Parent<ZazavEngine::MonoBehaviour>();
}
} // namespace zz::game
