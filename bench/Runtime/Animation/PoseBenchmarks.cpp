// The Animation component's pose: two blended states over a 60-bone chain
// (position, rotation and scale curves on every bone) against a plain loop
// evaluating the same Hermite segments with the same weights into 60
// transforms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
constexpr int kBones = 60;
constexpr int kKeys = 30;

template <class T> T Hermite(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float t)
{
    // Slopes are per second, so they are scaled by the segment length. At s = 0 the result is a's
    // value and at s = 1 b's; halfway, both values weigh 0.5 and the slopes dt/8 and -dt/8. The
    // two key times must differ, as dt is a divisor.
    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    return a.value * (2 * s3 - 3 * s2 + 1) + a.outSlope * (dt * (s3 - 2 * s2 + s)) + b.value * (-2 * s3 + 3 * s2) +
           b.inSlope * (dt * (s3 - s2));
}

template <class T> T Sample(const AnimationCurveTpl<T>& c, float t)
{
    // Finds the segment by arithmetic instead of a search, which works only because World places
    // its keys evenly over 2 seconds. At t = 1.0 the product is 14.5, so keys 14 and 15 are used.
    // The clamp to 0 to 28 keeps key i + 1 inside the curve.
    int i = int(t * float(kKeys - 1) / 2.0f);
    i = i < 0 ? 0 : (i > kKeys - 2 ? kKeys - 2 : i);
    return Hermite(c.GetKey(size_t(i)), c.GetKey(size_t(i) + 1), t);
}

struct World
{
    GameObject* root = nullptr;
    std::vector<Transform*> bones;
    Animation* animation = nullptr;
    AnimationClip* clips[2] = {};

    World()
    {
        // Classes are registered between the begin and finish calls, and objects are made only
        // after that.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        root = MakeTestGameObject("Root");
        GameObject* parent = root;
        std::string path;
        for (int b = 0; b < kBones; ++b)
        {
            const std::string name = std::string("B").append(std::to_string(b));
            GameObject* bone = MakeTestGameObject(name.c_str(), parent);
            bones.push_back(bone->GetTransform());
            // Each bone becomes the parent of the next, so the hierarchy is a single chain 60 deep
            // below the root.
            parent = bone;
        }
        for (int c = 0; c < 2; ++c)
        {
            AnimationClip* clip = NewTestObject<AnimationClip>();
            clip->SetName(c == 0 ? "Walk" : "Run");
            clip->SetLegacy(true);
            clip->SetWrapMode(2);
            path.clear();
            for (int b = 0; b < kBones; ++b)
            {
                // Grows along with the chain, giving B0, B0/B1, B0/B1/B2 and so on, relative to
                // the root. It must match the bone names above for a curve to reach its bone, and
                // it is cleared at the start of each clip.
                path.append(b == 0 ? "" : "/").append("B").append(std::to_string(b));
                Vector3Curve p, s;
                QuaternionCurve r;
                p.path = s.path = r.path = path.c_str();
                for (int k = 0; k < kKeys; ++k)
                {
                    // Keys are 2/29 of a second apart, from 0 to 2.0. Sample relies on this
                    // spacing.
                    const float t = 2.0f * float(k) / float(kKeys - 1);
                    // Adding c makes the second clip the first one shifted by one key, so the two
                    // poses differ but stay close.
                    const float a = float(b + k + c) * 0.1f;
                    p.curve.keys.push_back(KeyframeTpl<Vector3f>(t, Vector3f(std::sin(a), 1, 0), Vector3f(0.5f, 0, 0),
                                                                 Vector3f(0.5f, 0, 0)));
                    s.curve.keys.push_back(
                        KeyframeTpl<Vector3f>(t, Vector3f(1, 1, 1 + 0.1f * std::cos(a)), Vector3f(0, 0, 0.1f),
                                              Vector3f(0, 0, 0.1f)));
                    // The half angle makes (0, sin h, 0, cos h) a unit rotation about y by a: for
                    // a = 1.5, h is 0.75.
                    const float h = 0.5f * a;
                    r.curve.keys.push_back(KeyframeTpl<Quaternionf>(t, Quaternionf(0, std::sin(h), 0, std::cos(h)),
                                                                    Quaternionf(0, 0.1f, 0, 0),
                                                                    Quaternionf(0, 0.1f, 0, 0)));
                }
                clip->GetPositionCurves().push_back(p);
                clip->GetScaleCurves().push_back(s);
                clip->GetRotationCurves().push_back(r);
            }
            // Called once the curves and settings are in place, before the clip is handed to the
            // component.
            clip->AfterLoad(0);
            clips[c] = clip;
        }
        animation = NewTestObject<Animation>();
        animation->Reset();
        animation->GetClips().push_back(PPtr<AnimationClip>(clips[0]));
        animation->GetClips().push_back(PPtr<AnimationClip>(clips[1]));
        root->AddComponentInternal(animation);
        // The states are looked up by the names given to the clips above, so this has to follow
        // adding the clips and attaching the component. The weights add up to 1 and are repeated
        // as wa and wb in the baseline, which must change with them.
        for (AnimationState* s : {animation->GetState("Walk"), animation->GetState("Run")})
        {
            s->SetEnabled(true);
            s->SetWeight(s->GetName() == "Walk" ? 0.7f : 0.3f);
        }
    }
    ~World()
    {
        // Play mode is switched off before anything is destroyed, and the object world ends last,
        // once its objects are gone.
        SetPlayModeFlag(false);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

World& TheWorld()
{
    // Built on first use and shared by both benchmarks. The library may call a benchmark function
    // several times while settling on an iteration count, and this spares rebuilding the bones and
    // clips on each call.
    static World world;
    return world;
}

void BM_SampleTwoBlendedStates(benchmark::State& state)
{
    World& w = TheWorld();
    AnimationState* walk = w.animation->GetState("Walk");
    AnimationState* run = w.animation->GetState("Run");
    float t = 0.0f;
    for (auto _ : state)
    {
        // Steps by 0.016 and restarts at 0 after passing 1.9, so t peaks below 1.92 and never
        // reaches the last key at 2.0. The baseline steps the same way to cover the same segments.
        t = t > 1.9f ? 0.0f : t + 0.016f;
        walk->SetTime(t);
        run->SetTime(t);
        w.animation->Sample();
    }
    benchmark::DoNotOptimize(w.bones.back()->GetLocalPosition());
}
BENCHMARK(BM_SampleTwoBlendedStates);

// The same segments and weights, written straight into the transforms.
void BM_PlainHermiteBlendBaseline(benchmark::State& state)
{
    World& w = TheWorld();
    const float wa = 0.7f, wb = 0.3f;
    float t = 0.0f;
    for (auto _ : state)
    {
        t = t > 1.9f ? 0.0f : t + 0.016f;
        for (int b = 0; b < kBones; ++b)
        {
            // Curve b belongs to bone b in all six lists, because World adds one curve of each
            // kind per bone in chain order.
            const AnimationClip::Vector3Curves& pa = w.clips[0]->GetPositionCurves();
            const AnimationClip::Vector3Curves& pb = w.clips[1]->GetPositionCurves();
            const AnimationClip::Vector3Curves& sa = w.clips[0]->GetScaleCurves();
            const AnimationClip::Vector3Curves& sb = w.clips[1]->GetScaleCurves();
            const AnimationClip::QuaternionCurves& ra = w.clips[0]->GetRotationCurves();
            const AnimationClip::QuaternionCurves& rb = w.clips[1]->GetRotationCurves();
            const Vector3f p = Sample(pa[size_t(b)].curve, t) * wa + Sample(pb[size_t(b)].curve, t) * wb;
            const Vector3f s = Sample(sa[size_t(b)].curve, t) * wa + Sample(sb[size_t(b)].curve, t) * wb;
            Quaternionf qa = Sample(ra[size_t(b)].curve, t), qb = Sample(rb[size_t(b)].curve, t);
            // Aligns the second rotation with the first, since q and -q are the same rotation but
            // would cancel in the sum. The weighted sum is shorter than 1 when the two differ,
            // hence the normalisation.
            if (Dot(qa, qb) < 0)
                qb = Quaternionf(-qb.x, -qb.y, -qb.z, -qb.w);
            const Quaternionf q = Normalize(Quaternionf(qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb,
                                                        qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb));
            Transform* bone = w.bones[size_t(b)];
            bone->SetLocalPosition(p);
            bone->SetLocalRotation(q);
            bone->SetLocalScale(s);
        }
    }
    benchmark::DoNotOptimize(w.bones.back()->GetLocalPosition());
}
BENCHMARK(BM_PlainHermiteBlendBaseline);
} // namespace
