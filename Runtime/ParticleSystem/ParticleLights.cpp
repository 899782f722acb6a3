// Particle lights: the template light held for a step, one pooled light
// node per lit particle rebuilt in the update job, and the hand-over of the
// visible nodes to the light culling.
#include "Runtime/ParticleSystem/ParticleLights.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
// Added to the particle's seed, the two keys give range and intensity separate random factors,
// which stay the same in each rebuild.
constexpr uint32_t kRangeCurveKey = 0xAAA0982Au;
constexpr uint32_t kIntensityCurveKey = 0x5B5B290Au;
bool g_LightCullingRegistered = false;
} // namespace

ParticleLightNode::ParticleLightNode(const SharedLightData& lightTemplate)
    : SharedLightData(lightTemplate, kMemParticles)
{
}

// The node is built in a labelled block aligned to 16 bytes, so it must be given back through
// ReleaseNode, as DestroyLights does, and not with delete.
ParticleLightNode* ParticleLightNode::Create(const SharedLightData& lightTemplate)
{
    void* block = AllocateWithLabel(sizeof(ParticleLightNode), kMemParticles, 16, "", __LINE__);
    return new (block) ParticleLightNode(lightTemplate);
}

// Takes a reference to the light's data so that Update can work from it during the step. The
// reference from the step before is released first, or it would leak. With no light set the
// template stays null, and Update then only clears the nodes.
void LightsModule::PrepareStep(ParticlePlaybackState& state)
{
    ReleaseStep(state);
    Light* lightObject = light;
    if (lightObject == nullptr)
        return;
    state.lightTemplate = lightObject->AcquireLightData();
    if (lightObject->GetInstanceID() != templateLightId)
    {
        // Nodes of another template are not reused as they are.
        ClearLights();
        templateLightId = lightObject->GetInstanceID();
    }
}

// Setting the pointer to null makes a second call harmless and keeps a reference from being
// released twice.
void LightsModule::ReleaseStep(ParticlePlaybackState& state)
{
    if (state.lightTemplate != nullptr)
        state.lightTemplate->ReleaseReference();
    state.lightTemplate = nullptr;
}

void LightsModule::Update(const ParticleMainSettings& settings, ParticlePlaybackState& state, ParticleArrays& p,
                          ParticleSystem& system)
{
    ClearLights();
    if (state.lightTemplate == nullptr)
        return;
    // World-space particles are already where their lights belong; others are brought there by the
    // emitter's matrix.
    const Matrix4x4f& m = settings.moveWithTransform == 1 ? Matrix4x4f::identity : state.emitterMatrix;
    UpdateLightNodes(*state.lightTemplate, m, p, system);
}

void LightsModule::UpdateLightNodes(const SharedLightData& t, const Matrix4x4f& M, ParticleArrays& p,
                                    ParticleSystem& system)
{
    bool meshMode = false;
    // The render mode only decides how three sizes become one factor, so the renderer is not
    // looked up for uniform sizes.
    if (p.uses3DSize)
        if (GameObject* go = system.GetGameObjectPtr())
            if (ParticleSystemRenderer* r = go->QueryComponent<ParticleSystemRenderer>())
                meshMode = r->GetSettings().m_RenderMode == kParticleRenderMesh;
    const Vector3f scale = system.GetState().emitterScale;
    // The cube root of the volume gives one scale for uneven axes: (1, 2, 4) gives 2. A mirrored
    // axis counts as positive, and the floor keeps the scale above zero.
    const float s = std::fmax(0.00001f, std::cbrt(std::fabs(scale.x * scale.y * scale.z)));
    const bool pointVariant = t.m_Type == kLightPoint;
    const ColorModule& colorModule = system.GetColorModule();
    const ColorBySpeedModule& colorBySpeed = system.GetColorBySpeedModule();
    SizeModule& sizeModule = system.GetSizeModule();
    SizeBySpeedModule& sizeBySpeed = system.GetSizeBySpeedModule();
    const size_t count = std::min(p.count(), p.usesLightFlags ? p.lightFlags.BitCount() : size_t(0));
    for (size_t i = 0; i < count; ++i)
    {
        if (!p.lightFlags.Test(i))
            continue;
        ParticleLightNode* node;
        // A pooled node still holds the values of its last use, so the fields copied from the
        // template at the end of the loop are written for reused nodes too.
        if (pooledLights.empty())
            node = ParticleLightNode::Create(t);
        else
        {
            node = pooledLights.back();
            pooledLights.pop_back();
        }
        activeLights.push_back(node);

        const Vector3f position = M.MultiplyPoint3(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
        const float velocity[3] = {p.velocity[0][i] + p.animatedVelocity[0][i],
                                   p.velocity[1][i] + p.animatedVelocity[1][i],
                                   p.velocity[2][i] + p.animatedVelocity[2][i]};
        // A point light shines equally in all directions, so its matrices need only a translation
        // and its negation.
        if (pointVariant)
        {
            node->m_LightToWorld.SetTranslate(position);
            node->m_WorldToLight.SetTranslate(-position);
        }
        else
        {
            Vector3f d(velocity[0], velocity[1], velocity[2]);
            const float length = std::sqrt(Dot(d, d));
            d = length > 0.00001f ? d * (1.0f / length) : Vector3f(1.0f, 0.0f, 0.0f);
            d = M.MultiplyVector3(d);
            Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
            // Looking along the motion fails when the direction lines up with the up vector, so X
            // is tried after Y. If both fail, the light keeps the identity rotation.
            if (!LookRotationToQuaternion(d, Vector3f(0.0f, 1.0f, 0.0f), &q) &&
                !LookRotationToQuaternion(d, Vector3f(1.0f, 0.0f, 0.0f), &q))
                q = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
            node->m_LightToWorld.SetTR(position, q);
            node->m_WorldToLight.SetTRInverse(position, q);
        }

        const uint32_t seed = p.randomSeed[i];
        const float startLifetime = 1.0f / p.inverseStartLifetime[i];
        const float remaining = (1.0f - p.agePercent[i] * 0.01f) * startLifetime;
        // An inverse lifetime of 0 gives an infinite lifetime, and its age is taken as 0. The
        // negated test below also catches NaN, which a plain check for less than zero would let
        // through.
        float age = startLifetime > 0.0f && std::isfinite(startLifetime) ? p.agePercent[i] * 0.01f : 0.0f;
        if (!(age >= 0.0f))
            age = 0.0f;
        const float rangeValue = rangeCurve.Evaluate(age, ParticleRandom01(seed + kRangeCurveKey));
        const float intensityValue = intensityCurve.Evaluate(age, ParticleRandom01(seed + kIntensityCurveKey));

        if (useParticleColor || alphaAffectsIntensity)
        {
            uint32_t c = p.color[i];
            if (colorModule.enabled)
                c = colorModule.ApplyToParticle(c, seed, remaining, startLifetime);
            if (colorBySpeed.enabled)
                c = colorBySpeed.ApplyToParticle(c, seed, velocity);
            // Red sits in the lowest byte and alpha in the highest: 0x80FF4020 gives red 32, green
            // 64, blue 255 and alpha 128, and that alpha scales the intensity by about 0.5.
            const float r = float(c & 0xFFu), g = float((c >> 8) & 0xFFu), b = float((c >> 16) & 0xFFu),
                        a = float(c >> 24);
            node->m_Color = useParticleColor ? ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f) : t.m_Color;
            node->m_Intensity = intensityValue * t.m_Intensity * (alphaAffectsIntensity ? a / 255.0f : 1.0f);
        }
        else
        {
            node->m_Color = t.m_Color;
            node->m_Intensity = intensityValue * t.m_Intensity;
        }

        const float base = t.GetEffectiveRange();
        float range = s * rangeValue * base;
        if (sizeAffectsRange)
        {
            // The size modules work on this local copy, so the stored sizes stay unchanged.
            float size[3] = {p.size[0][i], p.uses3DSize ? p.size[1][i] : p.size[0][i],
                             p.uses3DSize ? p.size[2][i] : p.size[0][i]};
            if (sizeModule.enabled)
                sizeModule.ApplyToParticle(seed, remaining, startLifetime, p.uses3DSize, size);
            if (sizeBySpeed.enabled)
                sizeBySpeed.ApplyToParticle(seed, velocity, p.uses3DSize, size);
            float f = size[0];
            // Meshes use the cube root of the volume and other modes the square root of the area,
            // so a 4 by 1 particle counts as 2.
            if (p.uses3DSize)
                f = meshMode ? std::cbrt(size[0] * size[1] * size[2]) : std::sqrt(size[0] * size[1]);
            range *= f;
        }
        if (t.m_Type == kLightArea)
            node->m_AreaRange = range;
        else
            node->m_Range = range;

        node->m_Type = t.m_Type;
        node->m_CullingMask = t.m_CullingMask;
        node->m_SpotAngle = t.m_SpotAngle;
        node->m_Shadows = t.m_Shadows;
        node->m_Cookie = t.m_Cookie;
        node->m_HasCookie = t.m_HasCookie;
        node->m_DrawHalo = t.m_DrawHalo;
    }
}

// Frees the nodes in use as well as the spare ones. Clearing both lists leaves no pointer to a
// freed node behind.
void LightsModule::DestroyLights()
{
    for (ParticleLightNode* node : activeLights)
        node->ReleaseNode();
    for (ParticleLightNode* node : pooledLights)
        node->ReleaseNode();
    activeLights.clear();
    pooledLights.clear();
}

// The template is checked once, so a system whose light has another type or is masked out costs no
// work per node.
void LightsModule::AddVisibleLights(const LightCullingParameters& view, ActiveLights& lights, int& count,
                                    int lightType) const
{
    Light* lightObject = light;
    if (lightObject == nullptr || lightObject->GetLightData().m_Type != lightType)
        return;
    if (!IsValidLightForCulling(lightObject->GetLightData(), view.cullingMask))
        return;
    int added = 0;
    for (ParticleLightNode* node : activeLights)
    {
        // Only nodes that pass culling count towards maxLights, so hidden ones do not use up the
        // allowance.
        if (added >= maxLights)
            break;
        node->Precalc();
        if (!IsValidLightForCulling(*node, view.cullingMask))
            continue;
        // The rim of a spot cone lies further out than its range: with a range of 10 and a half
        // angle of 30 degrees, the radius becomes about 11.55.
        const float r = node->m_Range * (node->m_Type == kLightSpot ? node->m_InvCosHalfSpotAngle : 1.0f);
        const Vector3f c = node->GetPosition();
        bool visible = true;
        // The sphere is dropped once it lies wholly behind a plane: with radius 5, a centre at -4
        // stays and one at -5 goes.
        for (int k = 0; k < view.cullingPlaneCount && visible; ++k)
            visible = view.cullingPlanes[k].GetDistanceToPoint(c) > -r;
        if (!visible)
            continue;
        LightScreenRect rects[2];
        uint32_t eyes = 0;
        CalculateLightScreenRects(view, *node, rects, eyes);
        lights.lights.push_back(SetupLocalActiveLight(view, *node, Vector4f(c.x, c.y, c.z, r), rects, view.stereo,
                                                      true, 1.0f));
        ++added;
        // This is the caller's running total over all systems, while added starts again at 0 for
        // each one.
        ++count;
    }
}

void AddVisibleParticleLights(const LightCullingParameters& view, LightCullResults&, ActiveLights& lights, int& count,
                              int lightType)
{
    ParticleManager* manager = GetParticleManager();
    if (manager == nullptr)
        return;
    // Update jobs still running would be rebuilding the node lists.
    CompleteParticleJobs(false);
    for (ParticleSystem* system : manager->systems)
        if (system != nullptr && system->GetLightsModule().enabled)
            system->GetLightsModule().AddVisibleLights(view, lights, count, lightType);
}

void RegisterParticleLightCulling()
{
    if (g_LightCullingRegistered)
        return;
    // Keeps the result of the registration, so a failed attempt is tried again on the next call
    // and a successful one is not repeated.
    g_LightCullingRegistered = RegisterAdditionalLightsCallback(&AddVisibleParticleLights);
}

void UnregisterParticleLightCulling()
{
    if (!g_LightCullingRegistered)
        return;
    UnregisterAdditionalLightsCallback(&AddVisibleParticleLights);
    g_LightCullingRegistered = false;
}
