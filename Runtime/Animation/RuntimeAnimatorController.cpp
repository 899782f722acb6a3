/*
 * Maintains a controller's two sets of links, one to its users and one to the clips it depends on,
 * and sends messages to the users. RegisterClipDependencies rebuilds the clip links from
 * GetDependencyClips; destruction notifies the users and then drops both sets.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/Motion.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this), m_ClipDependencies(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::CleanupOnDestroy()
{
    // Must come before m_Users is cleared, since the message travels over those links.
    SendToUsers(kOnDidModifyAnimatorController);
    m_ClipDependencies.Clear();
    m_Users.Clear();
    NamedObject::CleanupOnDestroy();
}

void RuntimeAnimatorController::SendToUsers(const MessageRecord& message)
{
    SendMessageToUsers(m_Users, message);
}

void RuntimeAnimatorController::RegisterClipDependencies()
{
    dynamic_array<int32_t> clips = GetDependencyClips();
    // Old links go first, so calling this again replaces them. With the base class's empty clip
    // list it just clears them.
    m_ClipDependencies.Clear();
    m_ClipDependencies.Reserve(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // Only live clips: a dependency never loads one.
        Object* object = clips[i] != 0 ? PPtr<Object>::Dereference(clips[i]) : nullptr;
        if (object == nullptr || !object->Is<Motion>())
            continue;
        // The call is virtual, so a kind of motion can decide for itself what gets linked.
        static_cast<Motion*>(object)->AddDependencyLink(m_ClipDependencies);
    }
}

void RuntimeAnimatorController::RegisterClass()
{
    RegisterObjectClass<RuntimeAnimatorController, NamedObject>("RuntimeAnimatorController", "", 93, true);
}

IMPLEMENT_OBJECT_SERIALIZE(RuntimeAnimatorController)
