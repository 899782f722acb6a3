// Native side of ZazavEngine.PlayerPrefs, ZazavEngine.Random and
// ZazavEngine.Profiling.Profiler. Preferences go to the platform's store
// (ScriptingPlatformServices); a setter answers false when the store could
// not keep the value. Random draws from the engine's global xorshift-128
// generator with a fixed number of draws per call. The profiler is absent
// from this build; only the memory totals answer.

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/ScriptingPlatformServices.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
// The services are a set of function pointers that a platform may leave null. That is why each
// preference call below tests its pointer first and has an answer ready for a missing one.
const ScriptingPlatformServices& Prefs()
{
    return GetScriptingPlatformServices();
}

// ---------------------------------------------------------------------------
// PlayerPrefs

ScriptingBool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    ManagedStringArg k(key);
    // The UTF-8 text is made and used within one expression, so it stays alive for the whole call.
    // Keeping the c_str() pointer in a variable for later could leave it dangling.
    return ScriptingBoolFromNative(Prefs().prefsSetInt != nullptr && Prefs().prefsSetInt(k.ToUTF8().c_str(), value));
}

ScriptingBool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    ManagedStringArg k(key);
    return ScriptingBoolFromNative(Prefs().prefsSetFloat != nullptr &&
                                   Prefs().prefsSetFloat(k.ToUTF8().c_str(), value));
}

ScriptingBool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    ManagedStringArg k(key);
    ManagedStringArg v(value);
    // A missing store function gives false, the same answer as a store that refused the value.
    return ScriptingBoolFromNative(Prefs().prefsSetString != nullptr &&
                                   Prefs().prefsSetString(k.ToUTF8().c_str(), v.ToUTF8().c_str()));
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    ManagedStringArg k(key);
    // The default has two uses: it is passed to the store, which answers for an absent key, and it
    // is returned directly when there is no store function.
    return Prefs().prefsGetInt != nullptr ? Prefs().prefsGetInt(k.ToUTF8().c_str(), defaultValue) : defaultValue;
}

float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    ManagedStringArg k(key);
    return Prefs().prefsGetFloat != nullptr ? Prefs().prefsGetFloat(k.ToUTF8().c_str(), defaultValue) : defaultValue;
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    ManagedStringArg k(key);
    ManagedStringArg d(defaultValue);
    // Without a store function the default still goes through UTF-8 and comes back as a newly made
    // managed string, so callers must not expect the same reference they passed in.
    std::string text = Prefs().prefsGetString != nullptr
                           ? Prefs().prefsGetString(k.ToUTF8().c_str(), d.ToUTF8().c_str())
                           : std::string(d.ToUTF8().c_str());
    return ScriptingStringNewLength(text.data(), text.size());
}

ScriptingBool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    // No store function means no key exists, so the answer is false.
    ManagedStringArg k(key);
    return ScriptingBoolFromNative(Prefs().prefsHasKey != nullptr && Prefs().prefsHasKey(k.ToUTF8().c_str()));
}

void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    ManagedStringArg k(key);
    if (Prefs().prefsDeleteKey != nullptr)
        Prefs().prefsDeleteKey(k.ToUTF8().c_str());
}

void PlayerPrefs_DeleteAll()
{
    // Unlike the setters, the delete and save calls return nothing, so a missing function passes
    // unnoticed by the script.
    if (Prefs().prefsDeleteAll != nullptr)
        Prefs().prefsDeleteAll();
}

void PlayerPrefs_Save()
{
    if (Prefs().prefsSync != nullptr)
        Prefs().prefsSync();
}

// ---------------------------------------------------------------------------
// Random

// 1/8388607 rounded to float: 8388607 times it is exactly 1.0f.
float UnitFromDraw(uint32_t draw)
{
    constexpr uint32_t kScaleBits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &kScaleBits, sizeof scale);
    // Only the low 23 bits count, and a float holds any such integer exactly. A draw of 0 gives
    // 0.0f and 0x7FFFFF gives 1.0f, so both ends can occur; 0x800000 has its low bits clear and
    // gives 0.0f again.
    return float(draw & 0x7FFFFFu) * scale;
}

// Uses exactly one draw. Adding or dropping a call in the functions below shifts every later value
// of a seeded run.
float NextUnit()
{
    return UnitFromDraw(GetGlobalRandom().Get());
}

float RangeFromUnit(float u, float min, float max)
{
    // The weights run from max to min: u = 0 gives max and u = 1 gives min. For Range(0, 10) with
    // u = 0.25 the result is 0.25 * 0 + 0.75 * 10 = 7.5. The more usual min + u * (max - min)
    // would give 2.5 and change the results of every seeded run.
    return u * min + (1.0f - u) * max;
}

constexpr float kTwoPi = 6.2831855f;

float Random_get_value()
{
    return NextUnit();
}

float Random_Range(float min, float max)
{
    return RangeFromUnit(NextUnit(), min, max);
}

// A replayable run fixes the generator instead of the start-up time seed.
void Random_set_seed(int32_t seed)
{
    // The generator is global, so this restarts the sequence for everything that draws from it.
    // Negative seeds are accepted: -1 becomes 0xFFFFFFFF.
    GetGlobalRandom().SetSeed(uint32_t(seed));
}

// Includes min and leaves out max, in either direction. Equal bounds return min without drawing,
// so the generator does not move on.
int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    if (min < max)
    {
        // Unsigned arithmetic keeps wide ranges from overflowing. For min = -5 and max = 5, d is
        // 10; a draw of 23 leaves 3 and gives -2. The results run from -5 to 4.
        const uint32_t d = uint32_t(max) - uint32_t(min);
        return int32_t(uint32_t(min) + GetGlobalRandom().Get() % d);
    }
    if (min > max)
    {
        // With the bounds reversed the count goes down from min: for 5 and -5 a draw of 23 gives 5
        // - 3 = 2, and the results run from 5 to -4.
        const uint32_t d = uint32_t(min) - uint32_t(max);
        return int32_t(uint32_t(min) - GetGlobalRandom().Get() % d);
    }
    return min;
}

void Random_INTERNAL_get_insideUnitSphere(Vector3f* result)
{
    // Three draws in a fixed order: height, angle, radius. An even spread of z over -1 to 1
    // together with an even angle spreads directions evenly over the sphere. Swapping these lines
    // would change the points of a seeded run.
    const float z = RangeFromUnit(NextUnit(), -1.0f, 1.0f);
    const float angle = RangeFromUnit(NextUnit(), 0.0f, kTwoPi);
    // Volume grows with the cube of the radius, so the cube root keeps points from crowding at the
    // center: a draw of 0.125 gives radius 0.5, and that inner half holds one eighth of the
    // volume.
    const float radius = std::pow(NextUnit(), 0.33333334f);
    // The radius of the sphere's cross-section at height z. Since z stays within -1 to 1, the root
    // is never taken of a negative number.
    const float s = std::sqrt(1.0f - z * z);
    *result = Vector3f(s * std::cos(angle) * radius, s * std::sin(angle) * radius, z * radius);
}

void Random_GetRandomUnitCircle(Vector2f* result)
{
    const float angle = RangeFromUnit(NextUnit(), 0.0f, kTwoPi);
    // Area grows with the square of the radius, hence the square root. The range call turns u into
    // 1 - u, so a draw of 0.75 gives sqrt(0.25) = 0.5. This is the second of two draws, after the
    // angle.
    const float radius = std::sqrt(RangeFromUnit(NextUnit(), 0.0f, 1.0f));
    *result = Vector2f(std::cos(angle) * radius, std::sin(angle) * radius);
}

// ---------------------------------------------------------------------------
// Profiler

ScriptingBool Profiler_get_supported()
{
    return ScriptingBoolFromNative(true);
}

void Profiler_set_enabled(ScriptingBool /*value*/)
{
    // The value is ignored: turning the profiler off logs the same error as turning it on, and no
    // state changes.
    LogErrorF("Profiler is not supported in this build");
}

uint32_t Profiler_GetRuntimeMemorySize(ScriptingObjectPtr /*object*/)
{
    // The object is not looked at; every object reports 0.
    return 0;
}

uint32_t Profiler_GetMonoHeapSize()
{
    return 0;
}

uint32_t Profiler_GetMonoUsedSize()
{
    return 0;
}

uint32_t Profiler_GetTotalAllocatedMemory()
{
    // The three totals are read from the memory manager at each call and returned as 32-bit
    // values; nothing is cached here.
    return uint32_t(GetMemoryManager().GetTotalAllocatedMemory());
}

uint32_t Profiler_GetTotalReservedMemory()
{
    return uint32_t(GetMemoryManager().GetTotalReservedMemory());
}

uint32_t Profiler_GetTotalUnusedReservedMemory()
{
    return uint32_t(GetMemoryManager().GetTotalUnusedReservedMemory());
}
} // namespace

// Each row pairs a full managed name with its native function. TrySetSetString is spelled that way
// in both halves, and the managed half must stay as the script side declares it.
#define ZZ_PLAYERPREFS_BINDINGS(ROW)                                                                                   \
    ROW("ZazavEngine.PlayerPrefs::TrySetInt", PlayerPrefs_TrySetInt)                                                   \
    ROW("ZazavEngine.PlayerPrefs::TrySetFloat", PlayerPrefs_TrySetFloat)                                               \
    ROW("ZazavEngine.PlayerPrefs::TrySetSetString", PlayerPrefs_TrySetSetString)                                       \
    ROW("ZazavEngine.PlayerPrefs::GetInt", PlayerPrefs_GetInt)                                                         \
    ROW("ZazavEngine.PlayerPrefs::GetFloat", PlayerPrefs_GetFloat)                                                     \
    ROW("ZazavEngine.PlayerPrefs::GetString", PlayerPrefs_GetString)                                                   \
    ROW("ZazavEngine.PlayerPrefs::HasKey", PlayerPrefs_HasKey)                                                         \
    ROW("ZazavEngine.PlayerPrefs::DeleteKey", PlayerPrefs_DeleteKey)                                                   \
    ROW("ZazavEngine.PlayerPrefs::DeleteAll", PlayerPrefs_DeleteAll)                                                   \
    ROW("ZazavEngine.PlayerPrefs::Save", PlayerPrefs_Save)                                                             \
    ROW("ZazavEngine.Profiling.Profiler::get_supported", Profiler_get_supported)                                       \
    ROW("ZazavEngine.Profiling.Profiler::set_enabled", Profiler_set_enabled)                                           \
    ROW("ZazavEngine.Profiling.Profiler::GetRuntimeMemorySize", Profiler_GetRuntimeMemorySize)                         \
    ROW("ZazavEngine.Profiling.Profiler::GetMonoHeapSize", Profiler_GetMonoHeapSize)                                   \
    ROW("ZazavEngine.Profiling.Profiler::GetMonoUsedSize", Profiler_GetMonoUsedSize)                                   \
    ROW("ZazavEngine.Profiling.Profiler::GetTotalAllocatedMemory", Profiler_GetTotalAllocatedMemory)                   \
    ROW("ZazavEngine.Profiling.Profiler::GetTotalReservedMemory", Profiler_GetTotalReservedMemory)                     \
    ROW("ZazavEngine.Profiling.Profiler::GetTotalUnusedReservedMemory", Profiler_GetTotalUnusedReservedMemory)         \
    ROW("ZazavEngine.Random::get_value", Random_get_value)                                                             \
    ROW("ZazavEngine.Random::Range", Random_Range)                                                                     \
    ROW("ZazavEngine.Random::RandomRangeInt", Random_RandomRangeInt)                                                   \
    ROW("ZazavEngine.Random::INTERNAL_get_insideUnitSphere", Random_INTERNAL_get_insideUnitSphere)                     \
    ROW("ZazavEngine.Random::GetRandomUnitCircle", Random_GetRandomUnitCircle)                                         \
    ROW("ZazavEngine.Random::set_seed", Random_set_seed)

ZZ_DEFINE_BINDING_TABLE(GetPlayerPrefsBindings, ZZ_PLAYERPREFS_BINDINGS)
