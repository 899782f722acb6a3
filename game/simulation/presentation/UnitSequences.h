#pragma once
// A fighter's presentation sequences and debug views: the material swap
// with its fades (stepped once per rendered frame on the unit), the pause
// of the simulation clock, the delayed base tint, the attachment check and
// the fighter's lines of the simulation debug report. Only the pause
// touches the simulation: it covers exactly one due tick of the fixed
// ticker, whatever the frame rate. Main thread only.
#include <cstdint>
#include <string>

#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class Unit;
struct MaterialSwapSpec;

struct UnitSequences
{
    static constexpr const char* kSwapFadeProperty = "_SwapFade";
    static constexpr const char* kSwapTexture1 = "_MainTex";
    static constexpr const char* kSwapTexture2 = "_MaskTex";
    static constexpr float kTintDelaySeconds = 0.2f;
    static constexpr const char* kDumpNameLabel = "unit ";
    static constexpr const char* kDumpKindText = " (kind)";
    static constexpr const char* kDumpSlotLabel = " slot ";
    static constexpr const char* kDumpLevelLabel = " level ";
    static constexpr const char* kDumpStateLabel = "state ";
    static constexpr const char* kDumpKindLabel = "action kind ";
    static constexpr const char* kDumpFrameLabel = "frame ";

    // Runs the swap as a coroutine of the unit (nothing without a presentation).
    static void StartMaterialSwap(Unit& unit, const MaterialSwapSpec& shot);
    static script::IEnumerator RunMaterialSwap(Unit* unit, MaterialSwapSpec shot);
    // Stepped once per due tick: the second step pauses, the third resumes,
    // so exactly one due tick is covered. The count is not used.
    static script::IEnumerator CreateSimPause(int32_t count);
    static void UpdateTintDelay(Unit& unit);
    static bool HasEnabledAttachment(Unit& unit);
    // The body as editor gizmos: a wire sphere at the foot and a capsule of
    // the motor's height; nothing without a motor.
    static void DrawBodyGizmos(Unit& unit, float r, float g, float b, float a);
    static void DumpState(Unit& unit, std::string& text, int32_t indent);
};

// The developer's view of the fighters, switched on with
// ZZ_UNIT_DEBUG_VIEW=1: each rendered frame the body gizmos (green while an
// attachment is enabled, white otherwise), and each fighter's debug lines
// logged when a battle deactivates it.
struct UnitDebugView
{
    static constexpr const char* kSwitch = "ZZ_UNIT_DEBUG_VIEW";
    static constexpr const char* kLogTitle = "Unit debug view:\n";
    static inline bool enabled = false;

    static void ReadSwitch();
    static void Frame(Unit& unit);
    static void Deactivated(Unit& unit);
};

} // namespace zz::game
