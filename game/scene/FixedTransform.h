#pragma once
// FixedTransform: the authoritative placement of every simulated object
// (position, previous tick's position, scale, facing) in fixed point. The
// engine transform is only a presentation copy: set at once on a teleport and
// interpolated between the previous and current tick once per frame. The
// 48-byte FixedTransformState is its own snapshot image, copied byte for byte.
//
// Aliases as other code names them: SetCurrentPosition = MoveTo,
// SavePrevious = BeginStep, Interpolate = UpdatePresentation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "game/scene/Tracked.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

struct FixedTransformState
{
    FixedVector3 previousPosition;
    FixedVector3 position;
    FixedVector3 scale;
    uint8_t facingRight = 1;
    uint8_t padding[3] = {};
    uint8_t reserved[8] = {};

    static const int32_t Size;
    // Scale (1, 1, 1) and facing right; positions stay.
    void Reset();
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};
static_assert(sizeof(FixedTransformState) == 48 && std::is_trivially_copyable_v<FixedTransformState>);
static_assert(offsetof(FixedTransformState, previousPosition) == 0 && offsetof(FixedTransformState, position) == 12 &&
              offsetof(FixedTransformState, scale) == 24 && offsetof(FixedTransformState, facingRight) == 36 &&
              offsetof(FixedTransformState, reserved) == 40);

// The arena's inner horizontal bounds: the data tables' edge constants
// (defaults -600 and 800) moved one unit inward.
struct ArenaBounds
{
    static inline int32_t leftEdge = -600;
    static inline int32_t rightEdge = 800;
    static Fixed ArenaMinX() { return Fixed(leftEdge + 1); }
    static Fixed ArenaMaxX() { return Fixed(rightEdge - 1); }
};

// The presentation switches of the battle's debug settings and clocks.
struct BattleDebugSettings
{
    static inline bool interpolatePositions = true;
};
struct PresentationStep
{
    static inline int32_t presentationStepTicks = 1;
    static inline float presentationStepScale = 1.0f;
};

class FixedTransform : public TrackedBehaviour
{
public:
    FixedTransform() { state.Reset(); }

    void WriteState(GameBinaryWriter& writer) override { state.Write(writer); }
    void ReadState(GameBinaryReader& reader) override { state.Read(reader); }

    FixedVector3 GetPosition() const { return state.position; }
    FixedVector3 GetPreviousPosition() const { return state.previousPosition; }
    void SetPosition(const FixedVector3& p);
    void MoveTo(const FixedVector3& p) { state.position = p; }
    void SetCurrentPosition(const FixedVector3& p) { MoveTo(p); }
    void BeginStep() { state.previousPosition = state.position; }
    void SavePrevious() { BeginStep(); }
    FixedVector3 ClampToArena(const FixedVector3& p, Fixed margin);
    bool GetFacingRight() const { return state.facingRight != 0; }
    void SetFacingRight(bool value) { state.facingRight = value ? 1 : 0; }
    FixedVector3 GetForward() const;
    FixedVector3 GetScale() const { return state.scale; }
    void SetScale(const FixedVector3& s);
    FixedVector3 LocalToWorld(const FixedVector3& offset) const;
    void UpdatePresentation(float alpha);
    void Interpolate(float alpha) { UpdatePresentation(alpha); }
    void AppendStateText(std::string& text, int32_t depth) const;

    FixedTransformState state;
    bool mirrorScaleWithFacing = false;

private:
    ZazavEngine::Transform& EngineTransform();
};

} // namespace zz::game
