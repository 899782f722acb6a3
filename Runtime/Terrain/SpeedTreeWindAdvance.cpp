// The run-time half of the tree wind: targets, the transitions toward them
// and the fifteen shader vectors written from the current strength.

#include <algorithm>
#include <cmath>

#include "Runtime/Terrain/SpeedTreeWind.h"

namespace
{
// Zero, infinite and NaN lengths all give the zero vector, so no division by them takes place.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f && std::isfinite(length) ? v / length : Vector3f(0, 0, 0);
}

void Set(float v[4], float x, float y, float z, float w)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}
} // namespace

void SpeedTreeWind::SetTarget(const Vector3f& direction, float strength)
{
    if (!IsFinite(direction) || !std::isfinite(strength))
        return;
    const double last = m_LastAdvanceTime;
    // An exact comparison, so repeating the same target every frame does not restart the turn.
    // Direction and strength are tested apart, and a change of one leaves the other's transition
    // running.
    if (direction.x != m_TargetDirection.x || direction.y != m_TargetDirection.y ||
        direction.z != m_TargetDirection.z)
    {
        const float responseD = m_sParams.m_fDirectionResponse;
        m_TargetDirection = direction;
        m_DirectionStartTime = last;
        // 0 for the same direction, 1 for the opposite one.
        const float e = 1.0f - (Dot(m_CurrentDirection, direction) + 1.0f) * 0.5f;
        // Runs from half the response at e = 0 to the full response at e = 1. A right angle has e
        // = 0.5: with a response of 2.5 that is 1.25 + 0.625 = 1.875. The range of e holds for
        // unit vectors.
        m_DirectionEndTime = last + double(responseD * e + responseD * 0.5f * (1.0f - e));
        m_StartDirection = m_CurrentDirection;
        // Opposite directions cancel to zero here. The normalized blend then keeps the start
        // direction through the first half and takes the target's in the second.
        m_MiddleDirection = NormalizedOrZero((m_CurrentDirection + direction) * 0.5f);
    }
    if (strength != m_TargetStrength)
    {
        const float responseS = m_sParams.m_fStrengthResponse;
        m_StrengthStartTime = last;
        // Measured from the unclamped current strength, so a change interrupted halfway is timed
        // by what is left of it. A change above 1 takes longer than the response: 2 takes one and
        // a half times as long.
        const float f = std::fabs(strength - m_CurrentStrength);
        m_StrengthEndTime = last + double(responseS * f + responseS * 0.5f * (1.0f - f));
        m_StrengthStartValue = m_CurrentStrength;
        m_TargetStrength = strength;
    }
}

void SpeedTreeWind::ComputeBranchAnchor(float out[4]) const
{
    const Vector3f n = NormalizedOrZero(m_CurrentDirection + Vector3f(0, m_sParams.m_fAnchorOffset, 0));
    // With anchor (0, 3, 0), branch length 4, scale 1, no offset and wind along x, the sum is (4,
    // 3, 0), giving direction (0.8, 0.6, 0) and length 5.
    const Vector3f a = Vector3f(BranchWindAnchor[0], BranchWindAnchor[1], BranchWindAnchor[2]) +
                       n * (m_fMaxBranchLevel1Length * m_sParams.m_fAnchorDistanceScale);
    const float length = Magnitude(a);
    if (length > 0.0f && std::isfinite(length))
        Set(out, a.x / length, a.y / length, a.z / length, length);
    else
        Set(out, 0, 0, 0, 0);
}

void SpeedTreeWind::Advance(bool enabled, double time)
{
    // The first call has no earlier time to measure from, so the phases do not jump by the whole
    // clock value.
    const double dt = m_LastAdvanceTime == -1.0 ? 0.0 : time - m_LastAdvanceTime;
    // Set before the early return as well, so time spent disabled is not added to the phases when
    // the wind comes back.
    m_LastAdvanceTime = time;

    if (!enabled)
    {
        // Saved before the loop clears it: the quiet anchor has no direction but keeps the length
        // last computed.
        const float anchorLength = m_Vectors[kWindBranchAnchor][3];
        for (auto& v : m_Vectors)
            Set(v, 0, 0, 0, 0);
        Set(m_Vectors[kWindVector], 1, 0, 0, 0);
        Set(m_Vectors[kWindGlobal], 0, 0, 1, 1);
        m_Vectors[kWindLeaf1Ripple][2] = 1.0f;
        m_Vectors[kWindLeaf2Ripple][2] = 1.0f;
        Set(m_Vectors[kWindFrondRipple], 0, 0, 0, 1);
        m_Vectors[kWindBranchAnchor][3] = anchorLength;
        return;
    }

    // Direction: half smoothstep, half linear, through the middle direction.
    const double spanD = m_DirectionEndTime - m_DirectionStartTime;
    // The zero-span test avoids 0 / 0. A target set before the first Advance has its start at -1,
    // so a first call at time 100 clamps to 1 and stands on the target at once.
    const float p =
        spanD == 0.0 ? 1.0f : float(std::clamp((time - m_DirectionStartTime) / spanD, 0.0, 1.0));
    // At p = 0.25 the smoothstep is 0.15625 and g is 0.203125. g reaches 0.5 at p = 0.5, where the
    // blend changes from the first leg to the second.
    const float g = 0.5f * p + 0.5f * p * p * (3.0f - 2.0f * p);
    const Vector3f blended = g < 0.5f ? Lerp(m_StartDirection, m_MiddleDirection, 2.0f * g)
                                      : Lerp(m_MiddleDirection, m_TargetDirection, 2.0f * (g - 0.5f));
    // A finished transition stands exactly on its target: a renderer's local
    // wind is released only once its direction equals the target.
    m_CurrentDirection = p >= 1.0f ? m_TargetDirection : NormalizedOrZero(blended);

    // Strength: a smoothstep; a transition of no length jumps to the target,
    // as the direction does, instead of staying at its start for ever.
    const double spanS = m_StrengthEndTime - m_StrengthStartTime;
    const float q = spanS == 0.0 ? 1.0f : float(std::clamp((time - m_StrengthStartTime) / spanS, 0.0, 1.0));
    const float w = q * q * (3.0f - 2.0f * q);
    m_CurrentStrength = m_TargetStrength * w + m_StrengthStartValue * (1.0f - w);
    if (!std::isfinite(m_CurrentStrength))
        m_CurrentStrength = 0.0f;
    // Curves and shaders see 0 to 1, while m_CurrentStrength keeps the unclamped value for the
    // next transition to start from.
    const float s = std::clamp(m_CurrentStrength, 0.0f, 1.0f);

    const SParams& P = m_sParams;
    auto curve = [s](const float values[10]) { return EvaluateWindCurve(values, s); };
    for (int k = 0; k < kChannelCount; ++k)
    {
        // Adding rate times elapsed time lets a change of strength alter the speed without a jump
        // in phase, which multiplying the rate by the absolute time would cause.
        m_PhaseIncrements[k] = float(dt * double(curve(P.m_afOscillation[k])));
        m_Phases[k] += m_PhaseIncrements[k];
        // Huge rates overflow in time: the oscillation starts again.
        if (!std::isfinite(m_Phases[k]) || !std::isfinite(m_PhaseIncrements[k]))
            m_Phases[k] = m_PhaseIncrements[k] = 0.0f;
    }

    const Vector3f& d = m_CurrentDirection;
    const SBranchWindLevel& L1 = P.BranchLevel1;
    const SBranchWindLevel& L2 = P.BranchLevel2;
    const SWindGroup& G1 = P.LeafGroup1;
    const SWindGroup& G2 = P.LeafGroup2;
    const float kTinyRate = 1.0f / 8388608.0f; // 2^-23
    const float r5 = curve(P.m_afOscillation[5]);
    const float r8 = curve(P.m_afOscillation[8]);
    // The curve value is a plain factor unless the level is directional, when it is scaled by the
    // branch length.
    const float adherence1 =
        curve(L1.m_afDirectionAdherence) * (IsSet(BRANCH_DIRECTIONAL_1) ? m_fMaxBranchLevel1Length : 1.0f);
    const float adherence2 =
        curve(L2.m_afDirectionAdherence) * (IsSet(BRANCH_DIRECTIONAL_2) ? m_fMaxBranchLevel1Length : 1.0f);

    Set(m_Vectors[kWindVector], d.x, d.y, d.z, s);
    Set(m_Vectors[kWindGlobal], m_Phases[0], curve(P.m_afGlobalDistance),
        P.m_fGlobalHeight == 0.0f ? 1.0f : 1.0f / P.m_fGlobalHeight, P.m_fGlobalHeightExponent);
    Set(m_Vectors[kWindBranch], m_Phases[1], curve(L1.m_afDistance), m_Phases[2], curve(L2.m_afDistance));
    Set(m_Vectors[kWindBranchTwitch], L1.m_fTwitch, L1.m_fTwitchFreqScale, L2.m_fTwitch, L2.m_fTwitchFreqScale);
    Set(m_Vectors[kWindBranchWhip], curve(L1.m_afWhip), curve(L2.m_afWhip), 0, 0);
    // Reads m_CurrentDirection, so it must follow the direction update above.
    ComputeBranchAnchor(m_Vectors[kWindBranchAnchor]);
    Set(m_Vectors[kWindBranchAdherences], curve(P.m_afGlobalDirectionAdherence), adherence1, adherence2, 0);
    Set(m_Vectors[kWindTurbulences], L1.m_fTurbulence, L2.m_fTurbulence, 0, 0);
    Set(m_Vectors[kWindLeaf1Ripple], m_Phases[3], curve(G1.m_afRippleDistance), G1.m_fLeewardScalar, 0);
    Set(m_Vectors[kWindLeaf1Tumble], m_Phases[4], curve(G1.m_afTumbleFlip), curve(G1.m_afTumbleTwist),
        curve(G1.m_afTumbleDirectionAdherence));
    // A rate that is zero, negative or below the tiny limit writes 0 instead of dividing by it.
    Set(m_Vectors[kWindLeaf1Twitch], curve(G1.m_afTwitchThrow), r5 < kTinyRate ? 0.0f : 10.0f * G1.m_fTwitchSharpness / r5,
        m_Phases[5], 0);
    Set(m_Vectors[kWindLeaf2Ripple], m_Phases[6], curve(G2.m_afRippleDistance), G2.m_fLeewardScalar, 0);
    Set(m_Vectors[kWindLeaf2Tumble], m_Phases[7], curve(G2.m_afTumbleFlip), curve(G2.m_afTumbleTwist),
        curve(G2.m_afTumbleDirectionAdherence));
    Set(m_Vectors[kWindLeaf2Twitch], curve(G2.m_afTwitchThrow), r8 < kTinyRate ? 0.0f : 10.0f * G2.m_fTwitchSharpness / r8,
        m_Phases[8], 0);
    Set(m_Vectors[kWindFrondRipple], m_Phases[9], curve(P.m_afFrondRippleDistance), P.m_fFrondRippleTile,
        P.m_fFrondRippleLightingScalar);
    // Finite records can still overflow a product (a sharpness near the
    // float limit over a small rate): the shaders get 0 there.
    for (auto& v : m_Vectors)
        for (float& c : v)
            if (!std::isfinite(c))
                c = 0.0f;
}
