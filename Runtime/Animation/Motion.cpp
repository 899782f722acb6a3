/*
 * Keeps the links between a motion and whatever uses it, and passes change messages along them.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/Objects/MessageHandler.h"

void SendMessageToUsers(UserList& users, const MessageRecord& message)
{
    users.SendMessage(message);
}

Motion::Motion(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this)
{
}

// Links were removed by the cleanup on destroy.
Motion::~Motion() = default;

void Motion::CleanupOnDestroy()
{
    // The links go before the base class cleans up, so no user stays linked to a destroyed motion.
    m_Users.Clear();
    NamedObject::CleanupOnDestroy();
}

void Motion::SendToUsers(const MessageRecord& message)
{
    SendMessageToUsers(m_Users, message);
}

void Motion::RegisterClass()
{
    RegisterObjectClass<Motion, NamedObject>("Motion", "", 207, true);
}
