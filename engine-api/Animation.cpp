#include "engine-api/Animation.h"

#include <cstdlib>
#include <cstring>

#include "engine-api/Attributes.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void SkeletonBoneToNative(const SkeletonBone& managed, SkeletonBoneNative& native)
{
    native.name = script::StringToCString(managed.name);
    native.parentName = script::StringToCString(managed.parentName);
    std::memcpy(native.position, managed.position, sizeof native.position);
    std::memcpy(native.rotation, managed.rotation, sizeof native.rotation);
    std::memcpy(native.scale, managed.scale, sizeof native.scale);
}

void SkeletonBoneFromNative(const SkeletonBoneNative& native, SkeletonBone& managed)
{
    managed.name = native.name != nullptr ? script::StringNew(native.name) : nullptr;
    managed.parentName = native.parentName != nullptr ? script::StringNew(native.parentName) : nullptr;
    std::memcpy(managed.position, native.position, sizeof managed.position);
    std::memcpy(managed.rotation, native.rotation, sizeof managed.rotation);
    std::memcpy(managed.scale, native.scale, sizeof managed.scale);
}

void SkeletonBoneCleanup(SkeletonBoneNative& native)
{
    std::free(native.name);
    std::free(native.parentName);
    native.name = nullptr;
    native.parentName = nullptr;
}

void RegisterStateMachineBehaviour(script::ImageBuilder& image)
{
    using S = StateMachineBehaviour;
    using P = S::Playable;
    using Short = void (S::*)(Animator*, AnimatorStateInfo, int32_t);
    using Long = void (S::*)(Animator*, AnimatorStateInfo, int32_t, P);
    using MachineShort = void (S::*)(Animator*, int32_t);
    using MachineLong = void (S::*)(Animator*, int32_t, P);
    image.Class<StateMachineBehaviour>("ZazavEngine", "StateMachineBehaviour")
        .Parent<ScriptableObject>()
        .VirtualMethod("OnStateEnter", static_cast<Short>(&S::OnStateEnter))
        .VirtualMethod("OnStateUpdate", static_cast<Short>(&S::OnStateUpdate))
        .VirtualMethod("OnStateExit", static_cast<Short>(&S::OnStateExit))
        .VirtualMethod("OnStateMove", static_cast<Short>(&S::OnStateMove))
        .VirtualMethod("OnStateIK", static_cast<Short>(&S::OnStateIK))
        .VirtualMethod("OnStateMachineEnter", static_cast<MachineShort>(&S::OnStateMachineEnter))
        .VirtualMethod("OnStateMachineExit", static_cast<MachineShort>(&S::OnStateMachineExit))
        .VirtualMethod("OnStateEnter", static_cast<Long>(&S::OnStateEnter))
        .VirtualMethod("OnStateUpdate", static_cast<Long>(&S::OnStateUpdate))
        .VirtualMethod("OnStateExit", static_cast<Long>(&S::OnStateExit))
        .VirtualMethod("OnStateMove", static_cast<Long>(&S::OnStateMove))
        .VirtualMethod("OnStateIK", static_cast<Long>(&S::OnStateIK))
        .VirtualMethod("OnStateMachineEnter", static_cast<MachineLong>(&S::OnStateMachineEnter))
        .VirtualMethod("OnStateMachineExit", static_cast<MachineLong>(&S::OnStateMachineExit));
}

void RegisterSharedBetweenAnimatorsAttribute(script::ImageBuilder& image)
{
    image.Class<SharedBetweenAnimatorsAttribute>("ZazavEngine", "SharedBetweenAnimatorsAttribute")
        .Parent(AttributeBaseClass());
}

void RegisterSkeletonBone(script::ImageBuilder& image)
{
    using B = SkeletonBone;
    // The float groups are registered with the maths value types they are.
    image.ValueType<SkeletonBone>("ZazavEngine", "SkeletonBone")
        .Field("name", &B::name)
        .Field("parentName", &B::parentName)
        .Property("transformModified", &B::get_transformModified, &B::set_transformModified)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object* {
            return script::ObsoleteAttribute::New(SkeletonBone::kTransformModifiedObsolete, true);
        });
}
} // namespace ZazavEngine
