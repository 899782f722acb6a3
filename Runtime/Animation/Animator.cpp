#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(Animator)

void Animator::RegisterClass()
{
    RegisterObjectClass<Animator, DirectorPlayer>("Animator", "", 95, false);
}
