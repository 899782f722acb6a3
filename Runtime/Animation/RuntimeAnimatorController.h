#pragma once

// RuntimeAnimatorController: the abstract base of the controller assets.
// It keeps its users (Animators, override controllers) and its links to the
// clips it plays, so that a clip's change or deletion reaches the
// controller. Persistent type id 93; serialized as its NamedObject part.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/UserList.h"

class AnimationClip;

class RuntimeAnimatorController : public NamedObject
{
    DECLARE_OBJECT_CLASS(RuntimeAnimatorController)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RuntimeAnimatorController() override;

    void CleanupOnDestroy() override;

    // The controller operations; the concrete controllers answer them.
    virtual const void* GetAsset(bool create) { return nullptr; }
    virtual void* GetClipBindings() { return nullptr; }
    virtual dynamic_array<int32_t> GetAnimationClips() const { return dynamic_array<int32_t>(kMemDynamicArray); }
    virtual const char* StringFromID(uint32_t id) const { return ""; }
    virtual const void* GetStateMachineBehaviours() const { return nullptr; }
    virtual const void* GetStateMachineBehaviourVectorDescription() const { return nullptr; }
    virtual bool GetMultiThreadedStateMachine() const { return false; }
    virtual const void* GetClipOverrides() const { return nullptr; }
    // Re-links the clip dependencies to the live clips of GetDependencyClips.
    virtual void RegisterClipDependencies();
    virtual dynamic_array<int32_t> GetDependencyClips() const { return dynamic_array<int32_t>(kMemDynamicArray); }

    void SendToUsers(const MessageRecord& message);
    UserList& GetUsers() { return m_Users; }
    UserList& GetClipDependencies() { return m_ClipDependencies; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }

    static void RegisterClass();

protected:
    UserList m_Users;
    UserList m_ClipDependencies;
};
