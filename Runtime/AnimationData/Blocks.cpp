/*
 * Keeps the Euler sign table with its lookup, and runs the start-up registration of names and
 * field renames.
 */
#include "Runtime/AnimationData/Blocks.h"

#include "Runtime/AnimationData/Avatar.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/AnimationData/ValueNames.h"

namespace zuzuvoz
{
namespace
{
// The row index is the rotation order; EulerXYZHalf in the limb code reads row 0.
const RotationOrderSigns kRotationOrderSigns[kRotationOrderCount] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};
} // namespace

void InitializeAnimationDataTables()
{
    human::BuildHumanCurveNames();
    RegisterControllerFieldRenames();
    RegisterControllerConstantRenames();
    RegisterAvatarConstantRenames();
    ValueNameTable();
}

const RotationOrderSigns& GetRotationOrderSigns(int order)
{
    // The order is signed, so both ends are tested: -1 and 6 both read row 0.
    return kRotationOrderSigns[order >= 0 && order < kRotationOrderCount ? order : 0];
}
} // namespace zuzuvoz
