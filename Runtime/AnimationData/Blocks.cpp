#include "Runtime/AnimationData/Blocks.h"

#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace zuzuvoz
{
namespace
{
const RotationOrderSigns kRotationOrderSigns[kRotationOrderCount] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}},  {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// The constant tables of the animation data, before any clip is bound.
void InitializeAnimationData(void*)
{
    human::BuildHumanCurveNames();
    RegisterControllerFieldRenames();
}
RegisterInitializeCleanup gRegisterAnimationData(&InitializeAnimationData, nullptr, 0);
} // namespace

const RotationOrderSigns& GetRotationOrderSigns(int order)
{
    return kRotationOrderSigns[order >= 0 && order < kRotationOrderCount ? order : 0];
}
} // namespace zuzuvoz
