#pragma once

// Motion: the abstract base of clips and blend trees. It keeps the list of
// its users (controllers, Animators, animation states) and sends them the
// change messages; its users drop what they derived from it and rebuild on
// demand. Persistent type id 207; no fields beyond "m_Name".

#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Utilities/UserList.h"

class Motion : public NamedObject
{
    DECLARE_OBJECT_CLASS(Motion)
public:
    explicit Motion(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Motion() override;

    void CleanupOnDestroy() override;

    // Delivers a built-in message to every user, last link first.
    void SendToUsers(const MessageRecord& message);
    // Links this motion's users and `list` in both directions.
    virtual void AddDependencyLink(UserList& list) { m_Users.AddUser(list); }
    UserList& GetUsers() { return m_Users; }

    static void RegisterClass();

protected:
    UserList m_Users;
};

// Sends a built-in message with no parameter to each owner of the list.
void SendMessageToUsers(UserList& users, const MessageRecord& message);
