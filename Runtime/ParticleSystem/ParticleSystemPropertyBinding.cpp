// The animatable module properties: per module a table of literal property
// names with the kind of value each names, the binding that hashes them at
// start-up and serves the animation system's reads and writes.
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/GenericPropertyBinding.h"

namespace
{
// Tells GetValue and SetValue which type lies behind a row's void pointer; nothing else checks the
// cast. A kind that disagrees with the field's real type still compiles, then reads or writes the
// memory as the wrong type. A new kind needs its own case in both switches, because each of them
// treats an unlisted kind as a colour channel.
enum ParticlePropertyKind
{
    kParticlePropertyFloat,
    // The target is a whole MinMaxCurve, but just its scalar is read and written; a write also
    // rebuilds the curve's polynomial form.
    kParticlePropertyCurve,
    // Reads back as 1 or 0; a write stores true for anything other than zero.
    kParticlePropertyBool,
    // Truncated toward zero on a write and otherwise stored without a range limit: 3.7 becomes 3
    // and -1 stays -1.
    kParticlePropertyInt,
    // The number of bursts indexes four-entry arrays: kept within 0..4.
    kParticlePropertyBurstCount,
    // The four colour kinds all expect the address of the whole ColorRGBA32, and the kind then
    // picks the byte. Their values run from 0 to 255, not from 0 to 1.
    kParticlePropertyColorR,
    kParticlePropertyColorG,
    kParticlePropertyColorB,
    kParticlePropertyColorA,
    // The main settings are written without waiting for the jobs.
    kParticlePropertyMainBool,
    // Handled like the plain float except that SetValue skips the wait for jobs, so it fits fields
    // of ParticleMainSettings and not those of a module.
    kParticlePropertyMainFloat,
    // Handled like the plain curve, rebuild included, but again without the wait.
    kParticlePropertyMainCurve,
};

// One animatable property. The position of a row in its table becomes the index stored in its
// binding entry, and since the entries are generated anew at start-up, rows can be added or
// reordered without touching anything else.
struct ParticlePropertyRow
{
    // The exact text is hashed, so a changed letter makes a property that was bound by name
    // unfindable. GenerateBindings also hands the pointer itself to the entry, so the text must
    // live as long as the entries do; string literals satisfy that.
    const char* name;
    ParticlePropertyKind kind;
    // Passed on to the binding entry and returned by BindValue. Reads and writes in this table go
    // by the kind and do not look at this number, so the two are set independently.
    int32_t valueType;
    // Finds the field in a given system. It is asked again on each access because one table serves
    // every system, and many modules sit behind pointers owned by the particular system. The
    // lambdas in the tables capture nothing, which is what lets them convert to a plain function
    // pointer.
    void* (*target)(ParticleSystem& system);
};

// Toward zero, saturating; not a number stores 0.
int32_t TruncateToInt(float value)
{
    // Not a number is the one value that differs from itself. It has to be caught first: both
    // range tests below are false for it, and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // A float cannot hold 2147483647, so the literal rounds to 2147483648. The test therefore
    // catches 2^31 and above, while the next smaller float, 2147483520, passes through and
    // converts exactly.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    // This bound is exactly representable, so the limit itself and everything below it, minus
    // infinity included, give INT32_MIN.
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // The value is within range here, which makes the cast well defined: 2.9 gives 2 and -2.9
    // gives -2.
    return int32_t(value);
}

// Returns a reference so that the same selection serves the read in GetValue and the write in
// SetValue. The pointer must address a ColorRGBA32, which holds only for rows of a colour kind.
uint8_t& Channel(void* colour, ParticlePropertyKind kind)
{
    ColorRGBA32& c = *static_cast<ColorRGBA32*>(colour);
    switch (kind)
    {
    case kParticlePropertyColorR: return c.r;
    case kParticlePropertyColorG: return c.g;
    case kParticlePropertyColorB: return c.b;
    // Alpha shares the default, so a kind that is not red, green or blue also lands here.
    default: return c.a;
    }
}

// Serves one module's properties from a row table. It keeps no state for any system: the system
// comes in with each call and the row supplies the address, so a single instance is enough for all
// of them.
class TableModulePropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    // Keeps the pointer without copying the rows, so the array must outlive the object. The tables
    // below are constants at namespace scope, which do.
    TableModulePropertyBindings(const ParticlePropertyRow* rows, size_t count) : m_Rows(rows), m_Count(count) {}

    // Appends one entry per row to a list shared by all the modules. Each entry carries this table
    // and the row's own index, which is how a later lookup gets back to the right row after the
    // shared list has been sorted by hash.
    void GenerateBindings(dynamic_array<PropertyBindingEntry>& entries) override
    {
        for (size_t i = 0; i < m_Count; ++i)
            entries.push_back(PropertyBindingEntry{ComputeAttributeNameHash(m_Rows[i].name), this,
                                                   m_Rows[i].valueType, int32_t(i), m_Rows[i].name});
    }

    // Turns the field into a float, whatever its type. The index is the row number put into the
    // entry by GenerateBindings, not a position in the sorted list.
    float GetValue(ParticleSystem& system, uint32_t index) const override
    {
        // The callers cast a signed index to unsigned, so a negative one becomes huge and is
        // turned away here as well.
        if (index >= m_Count)
            return 0.0f;
        const ParticlePropertyRow& row = m_Rows[index];
        void* target = row.target(system);
        switch (row.kind)
        {
        case kParticlePropertyFloat:
        case kParticlePropertyMainFloat: return *static_cast<float*>(target);
        // Gives the scalar alone, not the value of the curve at some time.
        case kParticlePropertyCurve:
        case kParticlePropertyMainCurve: return static_cast<MinMaxCurve*>(target)->scalar;
        case kParticlePropertyBool:
        case kParticlePropertyMainBool: return *static_cast<bool*>(target) ? 1.0f : 0.0f;
        // Integers beyond 2^24 may be rounded, as a float has no more than 24 bits of precision.
        case kParticlePropertyInt:
        case kParticlePropertyBurstCount: return float(*static_cast<int32_t*>(target));
        // What remains are the colour kinds, returned as the raw byte: full red reads as 255.
        default: return float(Channel(target, row.kind));
        }
    }

    // The counterpart of GetValue: it first lets running jobs finish where the field may be in use
    // by them, then converts the float to the field's type and stores it. Values read with
    // GetValue and written back are unchanged for the floats, flags, colour bytes and a burst
    // count already in range.
    void SetValue(ParticleSystem& system, uint32_t index, float value) const override
    {
        // An unknown index is ignored before anything is waited for.
        if (index >= m_Count)
            return;
        const ParticlePropertyRow& row = m_Rows[index];
        // Excludes the three main kinds from the wait. A module field given a main kind by mistake
        // would be changed while a job may be reading it, so the choice of kind in a row is also a
        // statement about threads.
        if (row.kind != kParticlePropertyMainBool && row.kind != kParticlePropertyMainFloat &&
            row.kind != kParticlePropertyMainCurve)
        {
            // Most writes find nothing to wait for: no call then.
            const ParticleManager* manager = GetParticleManager();
            // Either sign of work is enough: update jobs still running, or a geometry job handle
            // that is not zero. The geometry jobs matter because they share the render modules
            // with the system. Without a manager there is nothing to complete.
            if (manager != nullptr && (manager->jobsRunning || manager->geometryJobHandle != 0))
                CompleteParticleJobs(true);
        }
        // Resolved after the wait, so the address is used right away with no completion of jobs in
        // between.
        void* target = row.target(system);
        switch (row.kind)
        {
        case kParticlePropertyFloat:
        case kParticlePropertyMainFloat: *static_cast<float*>(target) = value; break;
        case kParticlePropertyCurve:
        case kParticlePropertyMainCurve:
        {
            // Reached by both curve kinds. Everything in the curve except the scalar and the form
            // built from it is left to the existing data.
            MinMaxCurve& curve = *static_cast<MinMaxCurve*>(target);
            curve.scalar = value;
            // Must follow the assignment, the same order as in
            // ParticleMainSettings::ConstantCurve. Without it the polynomial form would still be
            // the one built before the write.
            curve.BuildPolynomialForm();
            break;
        }
        // An interpolated value such as 0.5 already counts as true; a flag turns off only at
        // exactly zero, of either sign.
        case kParticlePropertyBool:
        case kParticlePropertyMainBool: *static_cast<bool*>(target) = value != 0.0f; break;
        // Fractions are dropped rather than rounded, so an animated 1.99 is still stored as 1.
        case kParticlePropertyInt: *static_cast<int32_t*>(target) = TruncateToInt(value); break;
        // Truncates first and clamps afterwards: 7.5 ends as 4, -3 as 0, and not a number as 0.
        // The cast of kMaxBursts gives std::clamp three arguments of the same type, which its
        // template needs.
        case kParticlePropertyBurstCount:
            *static_cast<int32_t*>(target) = std::clamp(TruncateToInt(value), 0, int32_t(EmissionModule::kMaxBursts));
            break;
        // Keeps the low eight bits, so a value outside 0 to 255 wraps instead of saturating: 255.9
        // gives 255, 256 gives 0, 300 gives 44 and -1 gives 255. Going through uint32_t makes the
        // bit pattern of a negative number well defined.
        default: Channel(target, row.kind) = uint8_t(uint32_t(TruncateToInt(value)) & 0xFFu); break;
        }
    }

private:
    // Borrowed from the constant tables, so there is nothing to free.
    const ParticlePropertyRow* m_Rows;
    size_t m_Count;
};

// clang-format off
const ParticlePropertyRow kClampVelocityRows[] = {
    {"ClampVelocityModule.x.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetClampVelocityModule().x; }},
    {"ClampVelocityModule.y.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetClampVelocityModule().y; }},
    {"ClampVelocityModule.z.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetClampVelocityModule().z; }},
    {"ClampVelocityModule.magnitude", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetClampVelocityModule().magnitude; }},
    {"ClampVelocityModule.dampen", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetClampVelocityModule().dampen; }},
};
// Mixes the curve, float and bool kinds, so a new row has to take its kind from the field's
// declaration and not from the neighbouring row.
const ParticlePropertyRow kCollisionRows[] = {
    {"CollisionModule.m_Dampen.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().m_Dampen; }},
    {"CollisionModule.m_Bounce.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().m_Bounce; }},
    {"CollisionModule.m_EnergyLossOnCollision.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().m_EnergyLossOnCollision; }},
    {"CollisionModule.minKillSpeed", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().minKillSpeed; }},
    {"CollisionModule.maxKillSpeed", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().maxKillSpeed; }},
    {"CollisionModule.collidesWithDynamic", kParticlePropertyBool, 100002, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().collidesWithDynamic; }},
    {"CollisionModule.interiorCollisions", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().interiorCollisions; }},
    {"CollisionModule.radiusScale", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetCollisionModule().radiusScale; }},
};
// The four rows of one colour return the same address and differ only in kind. Copying a row for
// another channel therefore means changing both the name and the kind, while the lambda stays as
// it is.
const ParticlePropertyRow kColorBySpeedRows[] = {
    {"ColorBySpeedModule.gradient.minColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.minColor; }},
    {"ColorBySpeedModule.gradient.minColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.minColor; }},
    {"ColorBySpeedModule.gradient.minColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.minColor; }},
    {"ColorBySpeedModule.gradient.minColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.minColor; }},
    {"ColorBySpeedModule.gradient.maxColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.maxColor; }},
    {"ColorBySpeedModule.gradient.maxColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.maxColor; }},
    {"ColorBySpeedModule.gradient.maxColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.maxColor; }},
    {"ColorBySpeedModule.gradient.maxColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().gradient.maxColor; }},
    {"ColorBySpeedModule.range.x", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().range.x; }},
    {"ColorBySpeedModule.range.y", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorBySpeedModule().range.y; }},
};
// Only the two end colours of the gradient are exposed, one row per byte, so animating one channel
// leaves the other three alone.
const ParticlePropertyRow kColorRows[] = {
    {"ColorModule.gradient.minColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.minColor; }},
    {"ColorModule.gradient.minColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.minColor; }},
    {"ColorModule.gradient.minColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.minColor; }},
    {"ColorModule.gradient.minColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.minColor; }},
    {"ColorModule.gradient.maxColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.maxColor; }},
    {"ColorModule.gradient.maxColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.maxColor; }},
    {"ColorModule.gradient.maxColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.maxColor; }},
    {"ColorModule.gradient.maxColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetColorModule().gradient.maxColor; }},
};
const ParticlePropertyRow kExternalForcesRows[] = {
    {"ExternalForcesModule.multiplier", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetExternalForcesModule().multiplier; }},
};
// Numbered names such as cnt2 or time3 map to elements of the module's four-entry arrays. The
// count of bursts has a kind of its own because it bounds the walk over these arrays; the entries
// themselves are stored as written.
const ParticlePropertyRow kEmissionRows[] = {
    {"EmissionModule.rateOverTime.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().rateOverTime; }},
    {"EmissionModule.rateOverDistance.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().rateOverDistance; }},
    {"EmissionModule.cnt0", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cnt[0]; }},
    {"EmissionModule.cnt1", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cnt[1]; }},
    {"EmissionModule.cnt2", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cnt[2]; }},
    {"EmissionModule.cnt3", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cnt[3]; }},
    {"EmissionModule.cntmax0", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cntmax[0]; }},
    {"EmissionModule.cntmax1", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cntmax[1]; }},
    {"EmissionModule.cntmax2", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cntmax[2]; }},
    {"EmissionModule.cntmax3", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().cntmax[3]; }},
    {"EmissionModule.time0", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().time[0]; }},
    {"EmissionModule.time1", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().time[1]; }},
    {"EmissionModule.time2", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().time[2]; }},
    {"EmissionModule.time3", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().time[3]; }},
    {"EmissionModule.m_BurstCount", kParticlePropertyBurstCount, 100002, [](ParticleSystem& s) -> void* { return &s.GetEmissionModule().m_BurstCount; }},
};
// The curves are bound through their scalar, whereas randomizePerFrame is a flag and switches as
// soon as the value leaves zero.
const ParticlePropertyRow kForceRows[] = {
    {"ForceModule.x.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetForceModule().x; }},
    {"ForceModule.y.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetForceModule().y; }},
    {"ForceModule.z.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetForceModule().z; }},
    {"ForceModule.randomizePerFrame", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetForceModule().randomizePerFrame; }},
};
const ParticlePropertyRow kInheritVelocityRows[] = {
    {"InheritVelocityModule.m_Curve.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInheritVelocityModule().m_Curve; }},
};
// Spans two owners. The first three rows address the main settings, carry no module prefix in
// their names and use the main kinds, so writing them does not wait. The others address the
// initial module, which is shared with the particle store, and go through the wait.
const ParticlePropertyRow kInitialRows[] = {
    {"looping", kParticlePropertyMainBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetMainSettings().looping; }},
    {"simulationSpeed", kParticlePropertyMainFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetMainSettings().simulationSpeed; }},
    {"startDelay", kParticlePropertyMainCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetMainSettings().startDelay; }},
    {"InitialModule.startLifetime.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startLifetime; }},
    {"InitialModule.startSpeed.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startSpeed; }},
    {"InitialModule.startSize.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startSize; }},
    {"InitialModule.startSizeY.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startSizeY; }},
    {"InitialModule.startSizeZ.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startSizeZ; }},
    {"InitialModule.startRotationX.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startRotationX; }},
    {"InitialModule.startRotationY.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startRotationY; }},
    {"InitialModule.startRotation.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startRotation; }},
    {"InitialModule.startColor.minColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.minColor; }},
    {"InitialModule.startColor.minColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.minColor; }},
    {"InitialModule.startColor.minColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.minColor; }},
    {"InitialModule.startColor.minColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.minColor; }},
    {"InitialModule.startColor.maxColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.maxColor; }},
    {"InitialModule.startColor.maxColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.maxColor; }},
    {"InitialModule.startColor.maxColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.maxColor; }},
    {"InitialModule.startColor.maxColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().startColor.maxColor; }},
    {"InitialModule.randomizeRotationDirection", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().randomizeRotationDirection; }},
    {"InitialModule.gravityModifier.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetInitialModule().gravityModifier; }},
};
// The ratio is a plain float and the range and intensity are curves, so only the latter two have a
// polynomial form to rebuild after a write.
const ParticlePropertyRow kLightsRows[] = {
    {"LightsModule.ratio", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetLightsModule().ratio; }},
    {"LightsModule.randomDistribution", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetLightsModule().randomDistribution; }},
    {"LightsModule.useParticleColor", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetLightsModule().useParticleColor; }},
    {"LightsModule.sizeAffectsRange", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetLightsModule().sizeAffectsRange; }},
    {"LightsModule.alphaAffectsIntensity", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetLightsModule().alphaAffectsIntensity; }},
    {"LightsModule.rangeCurve.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetLightsModule().rangeCurve; }},
    {"LightsModule.intensityCurve.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetLightsModule().intensityCurve; }},
};
// Note that damping is a flag here, while the similarly named dampen of the clamp velocity table
// is a float.
const ParticlePropertyRow kNoiseRows[] = {
    {"NoiseModule.strength.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().strength; }},
    {"NoiseModule.strengthY.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().strengthY; }},
    {"NoiseModule.strengthZ.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().strengthZ; }},
    {"NoiseModule.frequency", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().frequency; }},
    {"NoiseModule.damping", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().damping; }},
    {"NoiseModule.octaveMultiplier", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().octaveMultiplier; }},
    {"NoiseModule.octaveScale", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().octaveScale; }},
    {"NoiseModule.scrollSpeed.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().scrollSpeed; }},
    {"NoiseModule.remap.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().remap; }},
    {"NoiseModule.remapY.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().remapY; }},
    {"NoiseModule.remapZ.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetNoiseModule().remapZ; }},
};
// The fields are called x, y and curve, unlike the size tables with curve, y and z; the names must
// follow the fields. Both ends of the speed range are separate rows and are not checked against
// each other.
const ParticlePropertyRow kRotationBySpeedRows[] = {
    {"RotationBySpeedModule.x.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationBySpeedModule().x; }},
    {"RotationBySpeedModule.y.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationBySpeedModule().y; }},
    {"RotationBySpeedModule.curve.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationBySpeedModule().curve; }},
    {"RotationBySpeedModule.range.x", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationBySpeedModule().range.x; }},
    {"RotationBySpeedModule.range.y", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationBySpeedModule().range.y; }},
};
const ParticlePropertyRow kRotationRows[] = {
    {"RotationModule.x.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationModule().x; }},
    {"RotationModule.y.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationModule().y; }},
    {"RotationModule.curve.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetRotationModule().curve; }},
};
const ParticlePropertyRow kShapeRows[] = {
    {"ShapeModule.m_MeshMaterialIndex", kParticlePropertyInt, 100002, [](ParticleSystem& s) -> void* { return &s.GetShapeModule().m_MeshMaterialIndex; }},
};
// The range is split into its two components so that each can have an animation curve of its own.
const ParticlePropertyRow kSizeBySpeedRows[] = {
    {"SizeBySpeedModule.curve.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeBySpeedModule().curve; }},
    {"SizeBySpeedModule.y.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeBySpeedModule().y; }},
    {"SizeBySpeedModule.z.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeBySpeedModule().z; }},
    {"SizeBySpeedModule.range.x", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeBySpeedModule().range.x; }},
    {"SizeBySpeedModule.range.y", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeBySpeedModule().range.y; }},
};
const ParticlePropertyRow kSizeRows[] = {
    {"SizeModule.curve.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeModule().curve; }},
    {"SizeModule.y.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeModule().y; }},
    {"SizeModule.z.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetSizeModule().z; }},
};
// Holds two gradients, over the particle's lifetime and along the trail, with eight channel rows
// each. Their names differ only in the middle part, and so do the lambdas, so a copied row needs
// both changed together.
const ParticlePropertyRow kTrailRows[] = {
    {"TrailModule.ratio", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().ratio; }},
    {"TrailModule.lifetime.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().lifetime; }},
    {"TrailModule.minVertexDistance", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().minVertexDistance; }},
    {"TrailModule.dieWithParticles", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().dieWithParticles; }},
    {"TrailModule.sizeAffectsWidth", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().sizeAffectsWidth; }},
    {"TrailModule.sizeAffectsLifetime", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().sizeAffectsLifetime; }},
    {"TrailModule.inheritParticleColor", kParticlePropertyBool, 100001, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().inheritParticleColor; }},
    {"TrailModule.colorOverLifetime.minColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.minColor; }},
    {"TrailModule.colorOverLifetime.minColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.minColor; }},
    {"TrailModule.colorOverLifetime.minColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.minColor; }},
    {"TrailModule.colorOverLifetime.minColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.minColor; }},
    {"TrailModule.colorOverLifetime.maxColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.maxColor; }},
    {"TrailModule.colorOverLifetime.maxColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.maxColor; }},
    {"TrailModule.colorOverLifetime.maxColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.maxColor; }},
    {"TrailModule.colorOverLifetime.maxColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverLifetime.maxColor; }},
    {"TrailModule.widthOverTrail.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().widthOverTrail; }},
    {"TrailModule.colorOverTrail.minColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.minColor; }},
    {"TrailModule.colorOverTrail.minColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.minColor; }},
    {"TrailModule.colorOverTrail.minColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.minColor; }},
    {"TrailModule.colorOverTrail.minColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.minColor; }},
    {"TrailModule.colorOverTrail.maxColor.r", kParticlePropertyColorR, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.maxColor; }},
    {"TrailModule.colorOverTrail.maxColor.g", kParticlePropertyColorG, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.maxColor; }},
    {"TrailModule.colorOverTrail.maxColor.b", kParticlePropertyColorB, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.maxColor; }},
    {"TrailModule.colorOverTrail.maxColor.a", kParticlePropertyColorA, 100002, [](ParticleSystem& s) -> void* { return &s.GetTrailModule().colorOverTrail.maxColor; }},
};
const ParticlePropertyRow kTriggerRows[] = {
    {"TriggerModule.radiusScale", kParticlePropertyFloat, 100002, [](ParticleSystem& s) -> void* { return &s.GetTriggerModule().radiusScale; }},
};
// Both rows are curves, so a write replaces the scalar and keeps the rest of the curve's data.
const ParticlePropertyRow kUVRows[] = {
    {"UVModule.frameOverTime.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetUVModule().frameOverTime; }},
    {"UVModule.startFrame.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetUVModule().startFrame; }},
};
const ParticlePropertyRow kVelocityRows[] = {
    {"VelocityModule.x.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetVelocityModule().x; }},
    {"VelocityModule.y.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetVelocityModule().y; }},
    {"VelocityModule.z.scalar", kParticlePropertyCurve, 100002, [](ParticleSystem& s) -> void* { return &s.GetVelocityModule().z; }},
};
// clang-format on

class ClampVelocityModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    // The row count comes from the array itself, so adding a row needs no change here. The classes
    // that follow repeat this pattern: each ties one table to a type that can be constructed
    // without arguments, which is what NewTable relies on.
    ClampVelocityModulePropertyBindings() : TableModulePropertyBindings(kClampVelocityRows, std::size(kClampVelocityRows)) {}
};
// Table and size must name the same array; a mismatch would compile and let the bounds check in
// GetValue and SetValue pass for rows that do not exist.
class CollisionModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    CollisionModulePropertyBindings() : TableModulePropertyBindings(kCollisionRows, std::size(kCollisionRows)) {}
};
class ColorBySpeedModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    ColorBySpeedModulePropertyBindings() : TableModulePropertyBindings(kColorBySpeedRows, std::size(kColorBySpeedRows)) {}
};
class ColorModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    ColorModulePropertyBindings() : TableModulePropertyBindings(kColorRows, std::size(kColorRows)) {}
};
class ExternalForcesModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    ExternalForcesModulePropertyBindings() : TableModulePropertyBindings(kExternalForcesRows, std::size(kExternalForcesRows)) {}
};
class EmissionModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    EmissionModulePropertyBindings() : TableModulePropertyBindings(kEmissionRows, std::size(kEmissionRows)) {}
};
class ForceModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    ForceModulePropertyBindings() : TableModulePropertyBindings(kForceRows, std::size(kForceRows)) {}
};
class InheritVelocityModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    InheritVelocityModulePropertyBindings() : TableModulePropertyBindings(kInheritVelocityRows, std::size(kInheritVelocityRows)) {}
};
// Serves the main settings too, since their three rows are part of the same table.
class InitialModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    InitialModulePropertyBindings() : TableModulePropertyBindings(kInitialRows, std::size(kInitialRows)) {}
};
class LightsModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    LightsModulePropertyBindings() : TableModulePropertyBindings(kLightsRows, std::size(kLightsRows)) {}
};
class NoiseModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    NoiseModulePropertyBindings() : TableModulePropertyBindings(kNoiseRows, std::size(kNoiseRows)) {}
};
class RotationBySpeedModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    RotationBySpeedModulePropertyBindings() : TableModulePropertyBindings(kRotationBySpeedRows, std::size(kRotationBySpeedRows)) {}
};
class RotationModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    RotationModulePropertyBindings() : TableModulePropertyBindings(kRotationRows, std::size(kRotationRows)) {}
};
class ShapeModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    ShapeModulePropertyBindings() : TableModulePropertyBindings(kShapeRows, std::size(kShapeRows)) {}
};
class SizeBySpeedModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    SizeBySpeedModulePropertyBindings() : TableModulePropertyBindings(kSizeBySpeedRows, std::size(kSizeBySpeedRows)) {}
};
class SizeModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    SizeModulePropertyBindings() : TableModulePropertyBindings(kSizeRows, std::size(kSizeRows)) {}
};
class TrailModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    TrailModulePropertyBindings() : TableModulePropertyBindings(kTrailRows, std::size(kTrailRows)) {}
};
class TriggerModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    TriggerModulePropertyBindings() : TableModulePropertyBindings(kTriggerRows, std::size(kTriggerRows)) {}
};
class UVModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    UVModulePropertyBindings() : TableModulePropertyBindings(kUVRows, std::size(kUVRows)) {}
};
class VelocityModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    VelocityModulePropertyBindings() : TableModulePropertyBindings(kVelocityRows, std::size(kVelocityRows)) {}
};

// The single binding of the process. It is set and cleared by the create and destroy functions
// below, and being null also means that a new one may be created.
ParticleSystemPropertyBinding* g_Binding = nullptr;

// Allocates under the label with which the destructor of the binding frees, so the two must change
// together. Returning the interface type lets tables of different classes share one array.
template <class T> IParticleSystemModulePropertyBindings* NewTable()
{
    return NewWithLabel<T>(kMemParticles);
}
} // namespace

// Builds all the lookup data once: the tables fill the entries, the entries are sorted by hash,
// and an open-addressed slot table is laid over the sorted list. The steps depend on that order,
// since the slots store positions in the list; an entry added or moved afterwards would make them
// point to the wrong property.
ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Entries(kMemParticles), m_Slots(kMemParticles)
{
    // Twenty tables, and kTableCount has to match. One too many does not compile, but one too few
    // would leave a null pointer at the end that the loop below calls through. Their order has no
    // effect on the lookup by hash, as the entries are sorted later.
    IParticleSystemModulePropertyBindings* const tables[kTableCount] = {
        NewTable<ClampVelocityModulePropertyBindings>(), NewTable<CollisionModulePropertyBindings>(),
        NewTable<ColorBySpeedModulePropertyBindings>(),  NewTable<ColorModulePropertyBindings>(),
        NewTable<ExternalForcesModulePropertyBindings>(), NewTable<EmissionModulePropertyBindings>(),
        NewTable<ForceModulePropertyBindings>(),         NewTable<InheritVelocityModulePropertyBindings>(),
        NewTable<InitialModulePropertyBindings>(),       NewTable<LightsModulePropertyBindings>(),
        NewTable<NoiseModulePropertyBindings>(),         NewTable<RotationBySpeedModulePropertyBindings>(),
        NewTable<RotationModulePropertyBindings>(),      NewTable<ShapeModulePropertyBindings>(),
        NewTable<SizeBySpeedModulePropertyBindings>(),   NewTable<SizeModulePropertyBindings>(),
        NewTable<TrailModulePropertyBindings>(),         NewTable<TriggerModulePropertyBindings>(),
        NewTable<UVModulePropertyBindings>(),            NewTable<VelocityModulePropertyBindings>()};
    for (int t = 0; t < kTableCount; ++t)
    {
        m_Tables[t] = tables[t];
        // The entries keep a pointer to their table, so the tables must stay alive for as long as
        // the entries are used.
        m_Tables[t]->GenerateBindings(m_Entries);
    }
    // Compares the hashes as signed numbers, so 0x80000000 and above come before 0. What the slot
    // table needs from this is that equal hashes end up next to each other. std::sort is not
    // stable, so which of two equal ones comes first is not defined.
    std::sort(m_Entries.begin(), m_Entries.end(), [](const PropertyBindingEntry& a, const PropertyBindingEntry& b)
              { return int32_t(a.attributeHash) < int32_t(b.attributeHash); });
    // Doubles from 16 until at least half of the slots stay empty. The tables above hold 138 rows,
    // so 256 is still below 276 and the result is 512. A power of two is required for the mask
    // below.
    size_t slots = 16;
    while (slots < 2 * m_Entries.size())
        slots *= 2;
    // Zero marks a free slot, so the whole table must be cleared before the first insertion.
    m_Slots.resize_initialized(slots, 0u);
    // With 512 slots the mask is 511, and a bitwise and then does the work of a remainder.
    m_SlotMask = uint32_t(slots - 1);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const uint32_t hash = m_Entries[i].attributeHash;
        if (i > 0 && m_Entries[i - 1].attributeHash == hash)
            continue; // the search finds the first of equal hashes
        // The starting slot depends on the hash and the mask alone, so a search beginning with the
        // same call meets the entry on the same path.
        uint32_t at = SlotOfHash(hash, m_SlotMask);
        // Linear probing: on a collision it takes the next free slot and wraps from the last one
        // to the first. The loop ends because no more than half of the slots are ever filled.
        while (m_Slots[at] != 0)
            at = (at + 1) & m_SlotMask;
        // Stores the position plus one to keep zero free for empty slots; a reader has to subtract
        // the one again.
        m_Slots[at] = uint32_t(i + 1);
    }
}

// Frees the tables in two steps, destructor and then memory, under the label used by NewTable. The
// entries still hold pointers to them at this point, so nothing may look up a property any more.
ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding()
{
    for (IParticleSystemModulePropertyBindings* table : m_Tables)
    {
        table->~IParticleSystemModulePropertyBindings();
        FreeWithLabel(table, kMemParticles);
    }
}

// Reads one bound property. The binding index holds the attribute's hash, as left there by
// BindValue, so the entry is searched for on each read. An unknown hash or a missing target reads
// as 0.
float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    const PropertyBindingEntry* entry = FindEntry(bind.customBindingIndex);
    if (entry == nullptr || bind.targetObject == nullptr)
        return 0.0f;
    // Converts to Object first and from there down to ParticleSystem, without checking the type at
    // run time. It relies on the binding being registered for the particle system's type id only.
    return entry->table->GetValue(*static_cast<ParticleSystem*>(static_cast<Object*>(bind.targetObject)),
                                  uint32_t(entry->index));
}

// Takes the same route as GetFloatValue and silently does nothing where that would return 0 for
// want of an entry or target. The wait for running jobs happens inside the table's SetValue, so
// callers need none of their own.
void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    const PropertyBindingEntry* entry = FindEntry(bind.customBindingIndex);
    if (entry == nullptr || bind.targetObject == nullptr)
        return;
    entry->table->SetValue(*static_cast<ParticleSystem*>(static_cast<Object*>(bind.targetObject)),
                           uint32_t(entry->index), value);
}

// Answers whether a property name can be animated. The attribute hash is written to the output
// even when the answer is false, and no other field is filled in, so those remain the caller's
// business.
bool ParticleSystemPropertyBinding::GenerateBinding(const char* attribute, bool, GenericBinding& outBinding) const
{
    outBinding.attribute = ComputeAttributeNameHash(attribute);
    const PropertyBindingEntry* entry = FindEntry(outBinding.attribute);
    // An entry marked with the unbound type counts as not animatable even though its name was
    // found.
    return entry != nullptr && entry->valueType != kParticleUnboundValueType;
}

// The bound curve keeps the attribute itself: every read and write finds
// its entry again.
int32_t ParticleSystemPropertyBinding::BindValue(void*, const GenericBinding& binding, uint32_t& outIndex) const
{
    // Curves of object references are refused, since the values here pass through a float.
    if (binding.isPPtrCurve)
        return kParticleUnboundValueType;
    const PropertyBindingEntry* entry = FindEntry(binding.attribute);
    // The output index is left untouched on this and the previous failure; the caller has to go by
    // the returned type.
    if (entry == nullptr)
        return kParticleUnboundValueType;
    outIndex = binding.attribute;
    return entry->valueType;
}

// Creates and registers the binding at most once. Without an animation interface it does nothing
// and leaves the global null, so a later call can still succeed.
void CreateParticleSystemPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || g_Binding != nullptr)
        return;
    g_Binding = NewWithLabel<ParticleSystemPropertyBinding>(kMemParticles);
    // The type id and the binding kind form the key that the destroy function must repeat to
    // unregister.
    animation->RegisterBinding(kParticleSystemPersistentTypeID, kParticleSystemBindingKind, g_Binding);
}

// Undoes the creation and may be called when nothing was created, or twice in a row.
void DestroyParticleSystemPropertyBinding()
{
    if (g_Binding == nullptr)
        return;
    // Unregisters before the deletion so that the animation system is not left with a pointer to
    // freed memory. If the animation interface is already gone, this step is skipped and the
    // binding is still freed.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(kParticleSystemPersistentTypeID, kParticleSystemBindingKind);
    DeleteObjectWithLabel(g_Binding, kMemParticles);
    // Lets a later create call start afresh and keeps the getter from returning the freed object.
    g_Binding = nullptr;
}

// Null before the creation, after the destruction, and when no animation interface was present at
// the time of creation, so callers must check the result.
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return g_Binding;
}
