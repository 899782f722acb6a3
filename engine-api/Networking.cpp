/*
 * Implements script-visible networking values, stream serialization and the remote-settings update
 * event, then registers them with the script runtime. Player and view values are small
 * identifiers: their properties pass the identifier to internal calls, which supply the actual
 * data. The stream wrappers copy a value into the type the internal call expects and copy the
 * result back, so one method serves both reading and writing. The update event keeps its handlers
 * in one combined static delegate, which add and remove replace and CallOnUpdate invokes.
 */
#include "engine-api/Networking.h"

#include <string>

#include "engine-api/Attributes.h"
#include "engine-api/Debug.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// Holds all handlers combined into one delegate; null means nobody is subscribed. It is also
// registered as the script class's static field "Updated".
script::Delegate* RemoteSettings::s_Updated = nullptr;
// Null until RegisterRemoteSettings stores the handler's delegate class here.
script::Class* RemoteSettings::s_UpdatedClass = nullptr;

namespace
{
// Gives a typed view of a boxed value, or null when the object is null or of any other class. The
// exact class check must come before the cast, because Unbox returns an untyped pointer. Callers
// use the result at once and do not keep it.
template <class V> const V* UnboxedAs(script::Object* other)
{
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<V>())
        return nullptr;
    return static_cast<const V*>(script::Unbox(other));
}
} // namespace

// ---- NetworkPlayer ----

NetworkPlayer NetworkPlayer::New(script::String*, int32_t)
{
    Debug::LogError(script::StringNew("Not yet implemented"));
    return NetworkPlayer{0};
}

// The local player is answered by a separate internal call, and other players are looked up by
// index. If the local index is 2, a player with index 2 takes the local call and one with index 3
// asks for entry 3. The port and guid getters make the same choice.
script::String* NetworkPlayer::get_ipAddress() const
{
    return index == s_Internal_GetPlayerIndex() ? s_Internal_GetLocalIP() : s_Internal_GetIPAddress(index);
}

int32_t NetworkPlayer::get_port() const
{
    return index == s_Internal_GetPlayerIndex() ? s_Internal_GetLocalPort() : s_Internal_GetPort(index);
}

script::String* NetworkPlayer::get_guid() const
{
    return index == s_Internal_GetPlayerIndex() ? s_Internal_GetLocalGUID() : s_Internal_GetGUID(index);
}

// A boxed integer with the same number is not equal; the other object must itself be a boxed
// NetworkPlayer.
bool NetworkPlayer::Equals(script::Object* other) const
{
    const NetworkPlayer* p = UnboxedAs<NetworkPlayer>(other);
    return p != nullptr && p->index == index;
}

// Gives the plain decimal index, so a player with index 3 becomes "3".
script::String* NetworkPlayer::ToString() const
{
    return script::StringNew(std::to_string(index).c_str());
}

// ---- NetworkViewID ----

NetworkViewID NetworkViewID::get_unassigned()
{
    NetworkViewID id{0, 0, 0};
    s_INTERNAL_get_unassigned(&id);
    return id;
}

// Leaves the comparison to Internal_Compare instead of testing the three fields here, so this rule
// stays the same as the one get_networkView uses.
bool NetworkViewID::Equals(script::Object* other) const
{
    const NetworkViewID* id = UnboxedAs<NetworkViewID>(other);
    return id != nullptr && Internal_Compare(*this, *id);
}

NetworkPlayer NetworkViewID::get_owner() const
{
    // Local storage for the internal call, which delivers the owner through a pointer and not as a
    // return value.
    NetworkPlayer player{0};
    Internal_GetOwner(*this, &player);
    return player;
}

// ---- NetworkMessageInfo ----

NetworkView* NetworkMessageInfo::get_networkView()
{
    // The unassigned case is tested before Find, so an ID that stands for no view is reported in
    // the log and answered by s_NullNetworkView. Otherwise the view is looked up afresh on each
    // call; nothing is cached.
    if (NetworkViewID::Internal_Compare(m_ViewID, NetworkViewID::get_unassigned()))
    {
        Debug::LogError(script::StringNew("No NetworkView is assigned to this NetworkMessageInfo object. Note that "
                                          "this is expected in OnNetworkInstantiate()."));
        return s_NullNetworkView(this);
    }
    return NetworkView::Find(m_ViewID);
}

// ---- BitStream ----

void BitStream::SerializeBool(bool* value)
{
    // The internal call works on a 32-bit integer, so the bool goes through a local instead of
    // having its own, smaller storage passed. On the way back any non-zero number counts as true,
    // so 2 becomes true.
    int32_t v = *value ? 1 : 0;
    Serializeb(&v);
    *value = v != 0;
}

void BitStream::SerializePlayer(NetworkPlayer* value)
{
    // A player travels as its index alone. Copying it back afterwards is what lets a read change
    // the caller's value.
    int32_t index = value->index;
    Serializei(&index);
    value->index = index;
}

// ---- RemoteSettings ----

void RemoteSettings::add_Updated(script::Delegate* handler)
{
    // Combining yields a delegate that must be stored back, since existing delegates are not
    // changed in place. The first handler is combined with null.
    s_Updated = script::DelegateCombine(s_Updated, handler);
}

void RemoteSettings::remove_Updated(script::Delegate* handler)
{
    // The result is stored back for the same reason as in add_Updated.
    s_Updated = script::DelegateRemove(s_Updated, handler);
}

void RemoteSettings::CallOnUpdate()
{
    // Works on a local copy, so a handler that subscribes or unsubscribes during the call replaces
    // s_Updated without changing the list being run. The change applies from the next update.
    script::Delegate* listeners = s_Updated;
    if (listeners == nullptr)
        return;
    // A handler's exception is collected here and raised once DelegateInvoke has returned. The
    // null argument list matches the handler type, which takes no parameters.
    script::Object* exception = nullptr;
    script::DelegateInvoke(listeners, nullptr, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}

// ---- registration ----

void RegisterNetworkPlayer(script::ImageBuilder& image)
{
    using P = NetworkPlayer;
    // The ".ctor" entry is bound to New, which returns the finished value instead of filling in an
    // existing one.
    image.ValueType<P>("ZazavEngine", "NetworkPlayer")
        .Field("index", &P::index, script::kFieldPrivate)
        .Method(".ctor", &P::New)
        .Property("ipAddress", &P::get_ipAddress)
        .Property("port", &P::get_port)
        .Property("guid", &P::get_guid)
        .Method("get_externalIP", &P::get_externalIP, script::kMethodStatic)
        .Method("get_externalPort", &P::get_externalPort, script::kMethodStatic)
        .Method("get_unassigned", &P::get_unassigned, script::kMethodStatic)
        .Method(ZZ_MEMBER(P, op_Equality))
        .Method(ZZ_MEMBER(P, op_Inequality))
        .Method(ZZ_MEMBER(P, GetHashCode))
        .Method(ZZ_MEMBER(P, Equals))
        .Method(ZZ_MEMBER(P, ToString));
}

void RegisterNetworkViewID(script::ImageBuilder& image)
{
    using V = NetworkViewID;
    image.ValueType<V>("ZazavEngine", "NetworkViewID")
        .Field("a", &V::a, script::kFieldPrivate)
        .Field("b", &V::b, script::kFieldPrivate)
        .Field("c", &V::c, script::kFieldPrivate)
        .Method("get_unassigned", &V::get_unassigned, script::kMethodStatic)
        .Method(ZZ_MEMBER(V, Internal_IsMine))
        .Method(ZZ_MEMBER(V, Internal_GetOwner))
        .Method(ZZ_MEMBER(V, Internal_GetString))
        .Method(ZZ_MEMBER(V, Internal_Compare))
        .Method(ZZ_MEMBER(V, op_Equality))
        .Method(ZZ_MEMBER(V, op_Inequality))
        .Method(ZZ_MEMBER(V, GetHashCode))
        .Method(ZZ_MEMBER(V, Equals))
        .Property("isMine", &V::get_isMine)
        .Property("owner", &V::get_owner)
        .Method(ZZ_MEMBER(V, ToString));
}

void RegisterNetworkMessageInfo(script::ImageBuilder& image)
{
    using M = NetworkMessageInfo;
    image.ValueType<M>("ZazavEngine", "NetworkMessageInfo")
        .Field("m_TimeStamp", &M::m_TimeStamp, script::kFieldPrivate)
        .Field("m_Sender", &M::m_Sender, script::kFieldPrivate)
        .Field("m_ViewID", &M::m_ViewID, script::kFieldPrivate)
        .Property("timestamp", &M::get_timestamp)
        .Property("sender", &M::get_sender)
        .Property("networkView", &M::get_networkView);
}

void RegisterBitStream(script::ImageBuilder& image)
{
    using B = BitStream;
    // The typed C++ methods have distinct names, so no casts are needed here, yet scripts see them
    // all as overloads of Serialize. The lower-level entries keep their own names.
    image.Class<B>("ZazavEngine", "BitStream")
        .Sealed()
        .Field("m_Ptr", &B::m_Ptr, script::kFieldPrivate)
        .Method(ZZ_MEMBER(B, Serializeb))
        .Method(ZZ_MEMBER(B, Serializec))
        .Method(ZZ_MEMBER(B, Serializes))
        .Method(ZZ_MEMBER(B, Serializei))
        .Method(ZZ_MEMBER(B, Serializef))
        .Method(ZZ_MEMBER(B, Serializeq))
        .Method(ZZ_MEMBER(B, Serializev))
        .Method(ZZ_MEMBER(B, Serializen))
        .Property("isReading", &B::get_isReading)
        .Property("isWriting", &B::get_isWriting)
        .Method("Serialize", &B::SerializeBool)
        .Method("Serialize", &B::SerializeChar)
        .Method("Serialize", &B::SerializeShort)
        .Method("Serialize", &B::SerializeInt)
        .Method("Serialize", &B::SerializeFloat)
        .Method("Serialize", &B::SerializeFloatDelta)
        .Method("Serialize", &B::SerializeQuaternion)
        .Method("Serialize", &B::SerializeVector3)
        .Method("Serialize", &B::SerializePlayer)
        .Method("Serialize", &B::SerializeViewID)
        .Method("Serialize", &B::SerializeString);
}

void RegisterNetworkView(script::ImageBuilder& image)
{
    image.Class<NetworkView>("ZazavEngine", "NetworkView")
        .Parent<Behaviour>()
        .Sealed()
        .Method("Find", &NetworkView::Find, script::kMethodStatic);
}

void RegisterRPC(script::ImageBuilder& image)
{
    // The attribute base class is obtained by a call because it is passed as a class object, not
    // named as a C++ type as other parents are.
    image.Class<RPC>("ZazavEngine", "RPC").Parent(AttributeBaseClass()).Sealed();
}

void RegisterRemoteSettings(script::ImageBuilder& image)
{
    using R = RemoteSettings;
    // The builder is kept in a variable so that the nested delegate type can be declared before
    // the event's field and accessors are added.
    script::ClassBuilder settings = image.Class<R>("ZazavEngine", "RemoteSettings").Sealed();
    // The slash in the name marks a type nested inside RemoteSettings.
    R::s_UpdatedClass = image.Delegate<void()>("ZazavEngine", "RemoteSettings/UpdatedEventHandler").Get();
    settings.Static("Updated", &R::s_Updated, script::kFieldPrivate | script::kFieldStatic)
        .Method("add_Updated", &R::add_Updated, script::kMethodStatic)
        .Method("remove_Updated", &R::remove_Updated, script::kMethodStatic)
        .Method("CallOnUpdate", &R::CallOnUpdate, script::kMethodStatic);
}
} // namespace ZazavEngine
