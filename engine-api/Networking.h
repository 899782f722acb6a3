/*
 * Turns script-facing networking calls into calls through engine slots. For a class that has
 * slots, a macro lists slot names, managed signatures and C++ function types, and
 * ZZ_INTERNAL_CALLS expands that list inside the class, where thin wrappers call the slots. View
 * IDs taken by value are local copies whose addresses go to the engine, and int32_t truth results
 * become bool by comparison with 0. NetworkMessageInfo carries a NetworkPlayer and a
 * NetworkViewID, and NetworkView::Find takes such an ID as its key. RemoteSettings has no slots
 * and keeps static event state instead.
 */
#pragma once

// The built-in networking's managed surface: ZazavEngine.NetworkPlayer,
// NetworkViewID and NetworkMessageInfo (values whose state lives in the
// engine), BitStream (the packer of OnSerializeNetworkView while it runs),
// NetworkView, the RPC attribute, and RemoteSettings with its update event.

#include <cstdint>

#include "engine-api/Behaviour.h"
#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// Declared early because NetworkMessageInfo, defined before the class itself, names NetworkView
// pointers in its slot type and its getter.
class NetworkView;

// An entry ties a slot to its managed signature text and to the C++ type it is called through, so
// these three have to change together. Where a signature takes System.Int32, the engine receives a
// bare player index, not the struct.
#define ZZ_NETWORKPLAYER_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_Internal_GetIPAddress, "ZazavEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)",                   \
          script::String*(int32_t))                                                                                    \
    ICALL(s_Internal_GetPort, "ZazavEngine.NetworkPlayer::Internal_GetPort(System.Int32)", int32_t(int32_t))           \
    ICALL(s_Internal_GetExternalIP, "ZazavEngine.NetworkPlayer::Internal_GetExternalIP()", script::String*())          \
    ICALL(s_Internal_GetExternalPort, "ZazavEngine.NetworkPlayer::Internal_GetExternalPort()", int32_t())              \
    ICALL(s_Internal_GetLocalIP, "ZazavEngine.NetworkPlayer::Internal_GetLocalIP()", script::String*())                \
    ICALL(s_Internal_GetLocalPort, "ZazavEngine.NetworkPlayer::Internal_GetLocalPort()", int32_t())                    \
    ICALL(s_Internal_GetPlayerIndex, "ZazavEngine.NetworkPlayer::Internal_GetPlayerIndex()", int32_t())                \
    ICALL(s_Internal_GetGUID, "ZazavEngine.NetworkPlayer::Internal_GetGUID(System.Int32)", script::String*(int32_t))   \
    ICALL(s_Internal_GetLocalGUID, "ZazavEngine.NetworkPlayer::Internal_GetLocalGUID()", script::String*())

// A value of one int32_t. Copies with the same index are the same player, and address, port and
// GUID are looked up from the index instead of being stored here.
struct NetworkPlayer
{
    // The value -1 marks the unassigned player. Index 0 is an ordinary value to the comparisons
    // below, so the 0 that New gives does not compare equal to unassigned.
    int32_t index;

    ZZ_INTERNAL_CALLS(ZZ_NETWORKPLAYER_INTERNAL_CALLS)

    // The constructor from text: not supported, logs and gives index 0.
    static NetworkPlayer New(script::String* ip, int32_t port);
    script::String* get_ipAddress() const;
    int32_t get_port() const;
    script::String* get_guid() const;
    // Static, and the slot takes no index, so the answer does not depend on which NetworkPlayer
    // the caller holds. The same goes for the external port.
    static script::String* get_externalIP() { return s_Internal_GetExternalIP(); }
    static int32_t get_externalPort() { return s_Internal_GetExternalPort(); }
    static NetworkPlayer get_unassigned() { return NetworkPlayer{-1}; }
    // Compares the index alone and never enters the engine, unlike the equality of NetworkViewID.
    // NetworkPlayer{-1} therefore equals get_unassigned().
    static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
    static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    // Using the index keeps the hash in step with op_Equality: equal players hash alike. The
    // unassigned player hashes to -1.
    int32_t GetHashCode() const { return index; }
    bool Equals(script::Object* other) const;
    script::String* ToString() const;
};

struct NetworkViewID;
// View IDs cross as pointers, matching the & in the signatures. Truth results are declared int32_t
// to fit the slot's return type; the wrappers do the conversion to bool.
#define ZZ_NETWORKVIEWID_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_INTERNAL_get_unassigned, "ZazavEngine.NetworkViewID::INTERNAL_get_unassigned(ZazavEngine.NetworkViewID&)", \
          void(NetworkViewID*))                                                                                        \
    ICALL(s_INTERNAL_CALL_Internal_IsMine,                                                                             \
          "ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(ZazavEngine.NetworkViewID&)",                      \
          int32_t(NetworkViewID*))                                                                                     \
    ICALL(s_INTERNAL_CALL_Internal_GetOwner,                                                                           \
          "ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner(ZazavEngine.NetworkViewID&,"                     \
          "ZazavEngine.NetworkPlayer&)",                                                                               \
          void(NetworkViewID*, NetworkPlayer*))                                                                        \
    ICALL(s_INTERNAL_CALL_Internal_GetString,                                                                          \
          "ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(ZazavEngine.NetworkViewID&)",                   \
          script::String*(NetworkViewID*))                                                                             \
    ICALL(s_INTERNAL_CALL_Internal_Compare,                                                                            \
          "ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare(ZazavEngine.NetworkViewID&,"                      \
          "ZazavEngine.NetworkViewID&)",                                                                               \
          int32_t(NetworkViewID*, NetworkViewID*))

// Three 32-bit words passed to the engine by address, so their order and size are part of the
// contract with it. Whether two IDs are equal is decided by the engine, not by comparing the words
// here.
struct NetworkViewID
{
    int32_t a;
    int32_t b;
    int32_t c;

    ZZ_INTERNAL_CALLS(ZZ_NETWORKVIEWID_INTERNAL_CALLS)

    static NetworkViewID get_unassigned();
    // The parameter is a copy, so &id stays valid for the whole call and the caller's ID cannot be
    // changed through it. The copy also lets the const getters use a slot that wants a non-const
    // pointer.
    static bool Internal_IsMine(NetworkViewID id) { return s_INTERNAL_CALL_Internal_IsMine(&id) != 0; }
    // The slot returns void, so the owner comes back through player. That pointer is passed on
    // untested and has to refer to real storage.
    static void Internal_GetOwner(NetworkViewID id, NetworkPlayer* player)
    {
        s_INTERNAL_CALL_Internal_GetOwner(&id, player);
    }
    static script::String* Internal_GetString(NetworkViewID id) { return s_INTERNAL_CALL_Internal_GetString(&id); }
    static bool Internal_Compare(NetworkViewID x, NetworkViewID y)
    {
        return s_INTERNAL_CALL_Internal_Compare(&x, &y) != 0;
    }
    // Each comparison costs an engine call. Code that compares IDs in a tight loop should keep
    // this in mind.
    static bool op_Equality(NetworkViewID x, NetworkViewID y) { return Internal_Compare(x, y); }
    // Negates the same engine comparison that op_Equality uses, so the two operators cannot drift
    // apart.
    static bool op_Inequality(NetworkViewID x, NetworkViewID y) { return !Internal_Compare(x, y); }
    // Computed from the words without an engine call. XOR ignores order and can cancel: words 1,
    // 2, 3 give 1 ^ 2 = 3, then 3 ^ 3 = 0, the same hash as three zeros. A matching hash therefore
    // does not prove equality; op_Equality has to confirm it.
    int32_t GetHashCode() const { return a ^ b ^ c; }
    bool Equals(script::Object* other) const;
    // Passes *this by value, so the engine works on a temporary copy and this object stays
    // untouched.
    bool get_isMine() const { return Internal_IsMine(*this); }
    NetworkPlayer get_owner() const;
    script::String* ToString() const { return Internal_GetString(*this); }
};

struct NetworkMessageInfo;
// The managed signature has no parameters because it is an instance method; the C++ type spells
// out the instance as its first argument.
#define ZZ_NETWORKMESSAGEINFO_INTERNAL_CALLS(ICALL)                                                                    \
    ICALL(s_NullNetworkView, "ZazavEngine.NetworkMessageInfo::NullNetworkView()", NetworkView*(NetworkMessageInfo*))

// Holds its player and view ID by value. With the usual alignment the fields sit at offsets 0, 8
// and 12 and end at 24 with no padding. The slot receives the struct's address, so reordering or
// resizing a field changes what the engine sees.
struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    ZZ_INTERNAL_CALLS(ZZ_NETWORKMESSAGEINFO_INTERNAL_CALLS)

    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    NetworkView* get_networkView();
};

class BitStream;
// Two calling shapes are mixed here. Instance signatures such as Serializeb leave the stream out
// of the text, while the INTERNAL_CALL ones are static and name it as their first parameter. In
// C++ both take BitStream* first, so the wrappers look alike although the signature texts differ.
#define ZZ_BITSTREAM_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_Serializeb, "ZazavEngine.BitStream::Serializeb(System.Int32&)", void(BitStream*, int32_t*))                \
    ICALL(s_Serializec, "ZazavEngine.BitStream::Serializec(System.Char&)", void(BitStream*, char16_t*))                \
    ICALL(s_Serializes, "ZazavEngine.BitStream::Serializes(System.Int16&)", void(BitStream*, int16_t*))                \
    ICALL(s_Serializei, "ZazavEngine.BitStream::Serializei(System.Int32&)", void(BitStream*, int32_t*))                \
    ICALL(s_Serializef, "ZazavEngine.BitStream::Serializef(System.Single&,System.Single)",                             \
          void(BitStream*, float*, float))                                                                             \
    ICALL(s_INTERNAL_CALL_Serializeq,                                                                                  \
          "ZazavEngine.BitStream::INTERNAL_CALL_Serializeq(ZazavEngine.BitStream,ZazavEngine.Quaternion&,"             \
          "System.Single)",                                                                                            \
          void(BitStream*, Quaternion*, float))                                                                        \
    ICALL(s_INTERNAL_CALL_Serializev,                                                                                  \
          "ZazavEngine.BitStream::INTERNAL_CALL_Serializev(ZazavEngine.BitStream,ZazavEngine.Vector3&,System.Single)", \
          void(BitStream*, Vector3*, float))                                                                           \
    ICALL(s_INTERNAL_CALL_Serializen,                                                                                  \
          "ZazavEngine.BitStream::INTERNAL_CALL_Serializen(ZazavEngine.BitStream,ZazavEngine.NetworkViewID&)",         \
          void(BitStream*, NetworkViewID*))                                                                            \
    ICALL(s_get_isReading, "ZazavEngine.BitStream::get_isReading()", int32_t(BitStream*))                              \
    ICALL(s_get_isWriting, "ZazavEngine.BitStream::get_isWriting()", int32_t(BitStream*))                              \
    ICALL(s_Serialize, "ZazavEngine.BitStream::Serialize(System.String&)", void(BitStream*, script::String**))

// m_Ptr is the native packer while OnSerializeNetworkView runs, else null.
class BitStream : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_BITSTREAM_INTERNAL_CALLS)

    void Serializeb(int32_t* value) { s_Serializeb(this, value); }
    // Values travel by pointer in these wrappers so that one call can serve both directions: the
    // variable is the source while writing and the destination while reading.
    void Serializec(char16_t* value) { s_Serializec(this, value); }
    void Serializes(int16_t* value) { s_Serializes(this, value); }
    void Serializei(int32_t* value) { s_Serializei(this, value); }
    // maxDelta is handed to the engine unchanged; no rounding or range check happens on this side.
    void Serializef(float* value, float maxDelta) { s_Serializef(this, value, maxDelta); }
    void Serializeq(Quaternion* value, float maxDelta) { s_INTERNAL_CALL_Serializeq(this, value, maxDelta); }
    void Serializev(Vector3* value, float maxDelta) { s_INTERNAL_CALL_Serializev(this, value, maxDelta); }
    void Serializen(NetworkViewID* value) { s_INTERNAL_CALL_Serializen(this, value); }
    // Script code can branch on this when the two directions need different work around the same
    // Serialize calls.
    bool get_isReading() { return s_get_isReading(this) != 0; }
    bool get_isWriting() { return s_get_isWriting(this) != 0; }

    // A bool* cannot be passed where Serializeb expects an int32_t*, so this one needs a
    // conversion and is not a one-line forward like its neighbours.
    void SerializeBool(bool* value);
    void SerializeChar(char16_t* value) { Serializec(value); }
    void SerializeShort(int16_t* value) { Serializes(value); }
    void SerializeInt(int32_t* value) { Serializei(value); }
    // Supplies 0.00001 as maxDelta, as the quaternion and vector forms below do. Callers that want
    // another tolerance for a float use SerializeFloatDelta.
    void SerializeFloat(float* value) { Serializef(value, 0.00001f); }
    void SerializeFloatDelta(float* value, float maxDelta) { Serializef(value, maxDelta); }
    void SerializeQuaternion(Quaternion* value) { Serializeq(value, 0.00001f); }
    void SerializeVector3(Vector3* value) { Serializev(value, 0.00001f); }
    // No slot accepts a NetworkPlayer, so it cannot be forwarded directly as SerializeViewID does
    // with its ID.
    void SerializePlayer(NetworkPlayer* value);
    void SerializeViewID(NetworkViewID* value) { Serializen(value); }
    // Takes the address of the reference, not the string itself, which allows the engine to put a
    // different string into the caller's variable.
    void SerializeString(script::String** value) { s_Serialize(this, value); }
};

#define ZZ_NETWORKVIEW_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_INTERNAL_CALL_Find, "ZazavEngine.NetworkView::INTERNAL_CALL_Find(ZazavEngine.NetworkViewID&)",             \
          NetworkView*(NetworkViewID*))

// Find passes the address of its by-value parameter, which lives until the call returns. The
// engine's result is handed back as it is, with no null test on the way.
class NetworkView : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NETWORKVIEW_INTERNAL_CALLS)
    static NetworkView* Find(NetworkViewID viewID) { return s_INTERNAL_CALL_Find(&viewID); }
};

// Marks a script method that peers may call by name.
class RPC : public script::Object
{
public:
    // The empty list states that the attribute has no engine calls; it is a marker without fields
    // of its own.
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

class RemoteSettings : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    static void add_Updated(script::Delegate* handler);
    static void remove_Updated(script::Delegate* handler);
    // The engine calls it by name once remote settings were updated.
    static void CallOnUpdate();

    // Static, so subscriptions belong to the class and not to an instance; adding and removing
    // take nothing but the handler.
    static script::Delegate* s_Updated;
    static script::Class* s_UpdatedClass;
};

void RegisterNetworkPlayer(script::ImageBuilder& image);
void RegisterNetworkViewID(script::ImageBuilder& image);
// The fields of NetworkMessageInfo use both types registered above, so it belongs after them.
void RegisterNetworkMessageInfo(script::ImageBuilder& image);
void RegisterBitStream(script::ImageBuilder& image);
void RegisterNetworkView(script::ImageBuilder& image);
void RegisterRPC(script::ImageBuilder& image);
void RegisterRemoteSettings(script::ImageBuilder& image);
} // namespace ZazavEngine
