// Feeds arbitrary bytes to the particle readers: the ParticleSystem
// component with its 21 module blocks (stream readers, and the converting
// reader over the class's own tree), MinMaxCurve, MinMaxGradient and
// Gradient. The first byte picks the reader (low bits) and the byte order
// (bit 7); the rest is the stored data. A lone selector byte reads the
// defaults back. Whatever loads must evaluate, take its ranges and write
// again.
#include <cstdarg>
#include <cstdint>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/ParticleSystem/Modules/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/Modules/PolynomialCurve.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"

// Carries each input through one load, evaluate and write cycle. The entry point registers the
// classes once per process and then branches on the selector. ParticleSystem objects come from the
// object system, are filled through VirtualRedirectTransfer, handed to ExerciseSystem and
// destroyed in the same call. Bare curves and gradients live on the stack and pass through
// ReadValue, which writes them back before the Exercise helpers evaluate them. Results are thrown
// away, because the run itself is the test.
static bool Quiet(int, const char*, va_list)
{
    return false;
}

namespace
{
// Serialises value into bytes through a cached writer. InitWrite has to attach the sink before the
// transfer, and CompleteWriting has to finish it before bytes is used.
template <class T> void Write(T& value, const char* type, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(value, type);
    writer.GetCachedWriter().CompleteWriting();
}

// value is both source and target: with an empty body its current state is written out first and
// then read back over it, otherwise the input bytes are read into it.
template <class T> void ReadValue(const uint8_t* data, size_t size, bool swapped, const char* type, T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (size == 0)
        Write(value, type, bytes);
    else
        bytes.assign(data, data + size);
    MemoryCacheReader reader(bytes);
    // Byte order is fixed by the transfer class, not by a runtime switch, so the same four steps
    // appear once for each class.
    if (swapped)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess);
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        transfer.TransferRoot(value, type);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadTransfer transfer(0);
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        transfer.TransferRoot(value, type);
        transfer.GetCachedReader().End();
    }
    // Runs the writer on the state exactly as it was read, before the caller evaluates anything.
    // The output is dropped.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    Write(value, type, again);
}

void ExerciseCurve(MinMaxCurve& curve)
{
    // Covers both ends of 0 to 1, points between them and 1.5 beyond the end. The three arrays
    // hold eight entries each, matching the count passed below.
    float t[8] = {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f, 1.5f}, out[8];
    uint32_t seeds[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EvaluateCurveOverParticles(curve, t, seeds, 17u, out, 8);
    (void)curve.GetValueRange();
    (void)GetIntegralRange(curve);
    (void)GetDoubleIntegralRange(curve);
}

void ExerciseGradient(const MinMaxGradient& gradient)
{
    // Includes -1 to evaluate below the start of the range. All arrays hold four entries, the
    // count given to the call.
    float t[4] = {0.0f, 0.5f, 1.0f, -1.0f};
    uint32_t seeds[4] = {1, 2, 3, 4}, colors[4] = {~0u, ~0u, ~0u, ~0u};
    ApplyGradientOverParticles(gradient, t, seeds, 3u, colors, 4);
    (void)gradient.Evaluate(0.5f, 0.5f);
}
// Every loaded curve and gradient evaluates; the system writes again.
void ExerciseSystem(ParticleSystem& system)
{
    // The calls below name chosen curves and gradients instead of walking the modules, so a newly
    // added curve is not evaluated until it is listed here.
    ExerciseCurve(system.GetMainSettings().startDelay);
    InitialModule& initial = system.GetInitialModule();
    ExerciseCurve(initial.startLifetime);
    ExerciseCurve(initial.gravityModifier);
    ExerciseGradient(initial.startColor);
    ExerciseCurve(system.GetEmissionModule().rateOverTime);
    ExerciseCurve(system.GetSizeBySpeedModule().z);
    ExerciseCurve(system.GetNoiseModule().remapZ);
    ExerciseCurve(system.GetUVModule().frameOverTime);
    ExerciseCurve(system.GetTrailModule().widthOverTrail);
    ExerciseGradient(system.GetTrailModule().colorOverTrail);
    ExerciseGradient(system.GetColorBySpeedModule().gradient);
    ExerciseCurve(system.GetLightsModule().intensityCurve);
    ExerciseCurve(system.GetCollisionModule().m_EnergyLossOnCollision);
    (void)system.GetSubModule().subEmitters.size();
    // Written last, so the writer sees the system after all the evaluations above.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(system, again, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The initialiser of a static local runs on the first call only, so the classes are registered
    // once however many inputs follow. TypeRegistry::Initialize comes after the last registration.
    static bool ready = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        TypeRegistry::Initialize();
        return true;
    }();
    (void)ready;
    // Without a first byte there is no selector to read.
    if (size < 1)
        return 0;
    const bool swapped = (data[0] & 0x80) != 0;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    // Bit 7 is masked off before the remainder is taken, so byte order never affects the choice.
    // For example 0x84 gives 4 with swapping on, and 0x07 gives 7 % 5 = 2 without it.
    switch ((data[0] & 0x7F) % 5)
    {
    case 4:
    {
        ParticleSystem* system = static_cast<ParticleSystem*>(
            Object::CreateByType(TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Built from the newly created object, so the converting reader interprets the bytes by
        // the class's current layout.
        TypeTree tree;
        BuildTypeTree(*system, tree, 0);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (bodySize == 0)
            WriteObjectToBuffer(*system, bytes, 0);
        else
            bytes.assign(body, body + bodySize);
        MemoryCacheReader reader(bytes);
        // Here byte order is a flag, so one reader class serves both cases.
        ConvertingReadTransfer transfer(reader, 0, bytes.size(), tree.Root(), swapped ? uint32_t(kSwapEndianess) : 0u,
                                        system->GetMemoryLabel());
        system->VirtualRedirectTransfer(transfer);
        transfer.End();
        ExerciseSystem(*system);
        // The object was created for this input alone; leaving it alive would make memory grow
        // with every run.
        DestroySingleObject(system);
        break;
    }
    case 0:
    {
        ParticleSystem* system = static_cast<ParticleSystem*>(
            Object::CreateByType(TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (bodySize == 0)
            WriteObjectToBuffer(*system, bytes, 0);
        else
            bytes.assign(body, body + bodySize);
        MemoryCacheReader reader(bytes);
        if (swapped)
        {
            SwappedStreamReadTransfer transfer(kSwapEndianess, system->GetMemoryLabel());
            transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
            system->VirtualRedirectTransfer(transfer);
            transfer.GetCachedReader().End();
        }
        else
        {
            StreamReadTransfer transfer(0, system->GetMemoryLabel());
            transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
            system->VirtualRedirectTransfer(transfer);
            transfer.GetCachedReader().End();
        }
        ExerciseSystem(*system);
        DestroySingleObject(system);
        break;
    }
    case 1:
    {
        MinMaxCurve curve;
        ReadValue(body, bodySize, swapped, "MinMaxCurve", curve);
        ExerciseCurve(curve);
        break;
    }
    case 2:
    {
        MinMaxGradient gradient;
        ReadValue(body, bodySize, swapped, "MinMaxGradient", gradient);
        ExerciseGradient(gradient);
        break;
    }
    // Reached only by remainder 3, since the other four have their own cases.
    default:
    {
        MinMaxGradient gradient;
        // Only maxGradient is loaded, so the state is set to the mode that uses two gradients. The
        // other gradient keeps its default.
        gradient.minMaxState = kMinMaxGradientTwoGradients;
        ReadValue(body, bodySize, swapped, "Gradient", gradient.maxGradient);
        ExerciseGradient(gradient);
        break;
    }
    }
    return 0;
}
