// Native side of the built-in networking's managed types: NetworkPlayer's
// address queries, NetworkViewID's text, owner and comparison, the lookup of
// NetworkView by id, and BitStream over the packer it holds while
// OnSerializeNetworkView runs (none: NullReferenceException "CHECK_PTR").

#include <string>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkPacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
static_assert(sizeof(NetworkViewID) == 12, "view ids cross as three words");

NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}

NetworkPacker& PackerOf(ScriptingObjectPtr self)
{
    NetworkPacker* packer = self != nullptr ? static_cast<NetworkPacker*>(ScriptingObjectGetCachedPtr(self)) : nullptr;
    if (packer == nullptr)
        RaiseNullReferenceException("CHECK_PTR");
    return *packer;
}

// ---- NetworkPlayer ----

ScriptingStringPtr NetworkPlayer_GetIPAddress(int32_t index)
{
    NetworkManager* m = Manager();
    return ScriptingStringNew(m != nullptr ? m->GetIPAddress(index).c_str() : "");
}

int32_t NetworkPlayer_GetPort(int32_t index)
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetPort(index) : 0;
}

ScriptingStringPtr NetworkPlayer_GetExternalIP()
{
    NetworkManager* m = Manager();
    return ScriptingStringNew(m != nullptr ? m->GetExternalIP().c_str() : "");
}

int32_t NetworkPlayer_GetExternalPort()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetExternalPort() : 0;
}

ScriptingStringPtr NetworkPlayer_GetLocalIP()
{
    return ScriptingStringNew(NetworkManager::GetLocalIP().c_str());
}

int32_t NetworkPlayer_GetLocalPort()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetLocalPort() : 0;
}

int32_t NetworkPlayer_GetPlayerIndex()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetPlayerID() : -1;
}

ScriptingStringPtr NetworkPlayer_GetGUID(int32_t index)
{
    NetworkManager* m = Manager();
    return ScriptingStringNew(m != nullptr ? m->GetGUID(index).c_str() : "0");
}

ScriptingStringPtr NetworkPlayer_GetLocalGUID()
{
    NetworkManager* m = Manager();
    return ScriptingStringNew(m != nullptr ? m->GetLocalGUID().c_str() : "0");
}

// ---- NetworkViewID ----

void NetworkViewID_get_unassigned(NetworkViewID* out)
{
    *out = NetworkViewID();
}

int32_t NetworkViewID_IsMine(const NetworkViewID* id)
{
    NetworkManager* m = Manager();
    return m != nullptr && m->GetViewIDAllocator().FindOwner(*id) == m->GetPlayerID() ? 1 : 0;
}

void NetworkViewID_GetOwner(const NetworkViewID* id, int32_t* player)
{
    NetworkManager* m = Manager();
    *player = m != nullptr ? m->GetViewIDAllocator().FindOwner(*id) : -1;
}

ScriptingStringPtr NetworkViewID_GetString(const NetworkViewID* id)
{
    return ScriptingStringNew(id->ToString().c_str());
}

int32_t NetworkViewID_Compare(const NetworkViewID* a, const NetworkViewID* b)
{
    return *a == *b ? 1 : 0;
}

// ---- NetworkView, NetworkMessageInfo ----

ScriptingObjectPtr NetworkView_Find(const NetworkViewID* id)
{
    NetworkManager* m = Manager();
    NetworkView* view = m != nullptr ? m->ViewIDToNetworkView(*id) : nullptr;
    return view != nullptr ? ScriptingWrapperOf(view) : nullptr;
}

ScriptingObjectPtr NetworkMessageInfo_NullNetworkView(void*)
{
    return nullptr;
}

// ---- BitStream ----

void BitStream_Serializeb(ScriptingObjectPtr self, int32_t* value)
{
    NetworkPacker& p = PackerOf(self);
    bool b = *value != 0;
    p.Serialize(b);
    *value = b ? 1 : 0;
}

void BitStream_Serializec(ScriptingObjectPtr self, char16_t* value)
{
    NetworkPacker& p = PackerOf(self);
    uint8_t low = uint8_t(*value);
    p.Serialize(low);
    *value = char16_t((*value & 0xFF00u) | low);
}

void BitStream_Serializes(ScriptingObjectPtr self, int16_t* value)
{
    PackerOf(self).Serialize(*value);
}

void BitStream_Serializei(ScriptingObjectPtr self, int32_t* value)
{
    PackerOf(self).Serialize(*value);
}

void BitStream_Serializef(ScriptingObjectPtr self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_Serializeq(ScriptingObjectPtr self, Quaternionf* q, float maxDelta)
{
    NetworkPacker& p = PackerOf(self);
    p.Serialize(q->x, maxDelta);
    p.Serialize(q->y, maxDelta);
    p.Serialize(q->z, maxDelta);
    p.Serialize(q->w, maxDelta);
}

void BitStream_Serializev(ScriptingObjectPtr self, Vector3f* v, float maxDelta)
{
    NetworkPacker& p = PackerOf(self);
    p.Serialize(v->x, maxDelta);
    p.Serialize(v->y, maxDelta);
    p.Serialize(v->z, maxDelta);
}

void BitStream_Serializen(ScriptingObjectPtr self, NetworkViewID* id)
{
    PackerOf(self).Serialize(*id);
}

void BitStream_Serialize(ScriptingObjectPtr self, ScriptingStringPtr* value)
{
    NetworkPacker& p = PackerOf(self);
    if (p.IsWriting())
    {
        CoreString utf8 = ScriptingStringToUTF8(*value);
        std::string text(utf8.c_str(), utf8.size());
        p.Serialize(text);
        return;
    }
    std::string text;
    p.Serialize(text);
    *value = ScriptingStringNewLength(text.data(), text.size());
}

int32_t BitStream_get_isReading(ScriptingObjectPtr self)
{
    return PackerOf(self).IsReading() ? 1 : 0;
}

int32_t BitStream_get_isWriting(ScriptingObjectPtr self)
{
    return PackerOf(self).IsWriting() ? 1 : 0;
}
} // namespace

#define ZZ_NETWORKING_BINDINGS(ROW)                                                                                    \
    ROW("ZazavEngine.BitStream::Serializeb", BitStream_Serializeb)                                                     \
    ROW("ZazavEngine.BitStream::Serializec", BitStream_Serializec)                                                     \
    ROW("ZazavEngine.BitStream::Serializes", BitStream_Serializes)                                                     \
    ROW("ZazavEngine.BitStream::Serializei", BitStream_Serializei)                                                     \
    ROW("ZazavEngine.BitStream::Serializef", BitStream_Serializef)                                                     \
    ROW("ZazavEngine.BitStream::INTERNAL_CALL_Serializeq", BitStream_Serializeq)                                       \
    ROW("ZazavEngine.BitStream::INTERNAL_CALL_Serializev", BitStream_Serializev)                                       \
    ROW("ZazavEngine.BitStream::INTERNAL_CALL_Serializen", BitStream_Serializen)                                       \
    ROW("ZazavEngine.BitStream::Serialize", BitStream_Serialize)                                                       \
    ROW("ZazavEngine.BitStream::get_isReading", BitStream_get_isReading)                                               \
    ROW("ZazavEngine.BitStream::get_isWriting", BitStream_get_isWriting)                                               \
    ROW("ZazavEngine.NetworkMessageInfo::NullNetworkView", NetworkMessageInfo_NullNetworkView)                         \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetIPAddress", NetworkPlayer_GetIPAddress)                                \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetPort", NetworkPlayer_GetPort)                                          \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetExternalIP", NetworkPlayer_GetExternalIP)                              \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetExternalPort", NetworkPlayer_GetExternalPort)                          \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetLocalIP", NetworkPlayer_GetLocalIP)                                    \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetLocalPort", NetworkPlayer_GetLocalPort)                                \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetPlayerIndex", NetworkPlayer_GetPlayerIndex)                            \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetGUID", NetworkPlayer_GetGUID)                                          \
    ROW("ZazavEngine.NetworkPlayer::Internal_GetLocalGUID", NetworkPlayer_GetLocalGUID)                                \
    ROW("ZazavEngine.NetworkView::INTERNAL_CALL_Find", NetworkView_Find)                                               \
    ROW("ZazavEngine.NetworkViewID::INTERNAL_get_unassigned", NetworkViewID_get_unassigned)                            \
    ROW("ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine", NetworkViewID_IsMine)                              \
    ROW("ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner", NetworkViewID_GetOwner)                          \
    ROW("ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString", NetworkViewID_GetString)                        \
    ROW("ZazavEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare", NetworkViewID_Compare)

ZZ_DEFINE_BINDING_TABLE(GetNetworkingBindings, ZZ_NETWORKING_BINDINGS)
