#pragma once
// FixedAnchor (aliases SpawnPoint, PositionMarker): a scene point with a
// fixed-point position, optionally chained to a parent anchor, plus a facing
// side and a scale. The authored values are imported on first use and the
// world position is cached: a moved parent leaves its children stale until
// they are refreshed or set. A destroyed parent counts as none.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class FixedAnchor : public ZazavEngine::MonoBehaviour
{
public:
    FixedAnchor* GetParent() const { return parent; }
    FixedVector3 GetWorldPosition();
    bool IsImported() const { return imported; }
    // Only without a parent; with one, a warning and nothing changes.
    void SetWorldPosition(const FixedVector3& p);
    void SetLocalPosition(const FixedVector3& p);
    FixedVector3 GetLocalPosition() const { return localPosition; }
    int32_t GetFacing() const { return facing; }
    void SetFacing(int32_t value) { facing = value; }
    FixedVector3 GetScale() const { return scale; }
    void SetScale(const FixedVector3& value) { scale = value; }
    void Refresh();

    FixedVector3Field authoredPosition;
    int32_t facing = 1;
    FixedVector3Field authoredScale;
    FixedAnchor* parent = nullptr;
    FixedVector3 localPosition;
    FixedVector3 worldPosition;
    FixedVector3 scale = FixedVector3::FromRaw(100, 100, 100);
    bool imported = false;

private:
    void Import();
    void Recompute();
    FixedAnchor* LiveParent() const;
};
using SpawnPoint = FixedAnchor;
using PositionMarker = FixedAnchor;

} // namespace zz::game
