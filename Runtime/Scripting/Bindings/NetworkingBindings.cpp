// Native side of the built-in networking's managed types: NetworkPlayer's
// address queries, NetworkViewID's text, owner and comparison, the lookup of
// NetworkView by id, and BitStream over the packer it holds while
// OnSerializeNetworkView runs (none: NullReferenceException "CHECK_PTR").

#include <string>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkPacker.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstring>
#include <vector>

namespace
{
// Scripts pass view ids by address and the entries read and write them in place, so both sides
// must agree on three 4-byte words. RPCArrayElementSize repeats this 12 for arrays of ids.
static_assert(sizeof(NetworkViewID) == 12, "view ids cross as three words");

// May give null, so callers test it and substitute a neutral answer: empty text for addresses, 0
// for ports, -1 for players, "0" for GUIDs.
NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}

NetworkPacker& PackerOf(ScriptingObjectPtr self)
{
    // A null stream and a stream without a packer end in the same exception. SerializeScript sets
    // the cached pointer just before the callback and clears it after, so a script that keeps its
    // BitStream meets this error on later use.
    NetworkPacker* packer = self != nullptr ? static_cast<NetworkPacker*>(ScriptingObjectGetCachedPtr(self)) : nullptr;
    if (packer == nullptr)
        RaiseNullReferenceException("CHECK_PTR");
    return *packer;
}

// ---- NetworkPlayer ----

ScriptingStringPtr NetworkPlayer_GetIPAddress(int32_t index)
{
    NetworkManager* m = Manager();
    // The managed string is made within the same expression, so a temporary behind c_str() is
    // still alive while it is read.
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
    // A static query, so unlike its neighbours it answers even when there is no manager.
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
    // -1 stands for no player, because 0 could be taken for a real index.
    return m != nullptr ? m->GetPlayerID() : -1;
}

ScriptingStringPtr NetworkPlayer_GetGUID(int32_t index)
{
    NetworkManager* m = Manager();
    // Without a manager the GUID is the text "0", not the empty text used for addresses; scripts
    // comparing GUIDs see that value.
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
    // The id is mine when the allocator's owner equals the local player id: owner 3 and local
    // player 3 give 1. Without a manager nothing is mine.
    return m != nullptr && m->GetViewIDAllocator().FindOwner(*id) == m->GetPlayerID() ? 1 : 0;
}

// Writes the owner's player id through the pointer, or -1 when there is no manager.
void NetworkViewID_GetOwner(const NetworkViewID* id, int32_t* player)
{
    NetworkManager* m = Manager();
    *player = m != nullptr ? m->GetViewIDAllocator().FindOwner(*id) : -1;
}

ScriptingStringPtr NetworkViewID_GetString(const NetworkViewID* id)
{
    return ScriptingStringNew(id->ToString().c_str());
}

// An equality test, not an ordering: 1 when the ids are equal, 0 when they differ.
int32_t NetworkViewID_Compare(const NetworkViewID* a, const NetworkViewID* b)
{
    return *a == *b ? 1 : 0;
}

// ---- NetworkView, NetworkMessageInfo ----

ScriptingObjectPtr NetworkView_Find(const NetworkViewID* id)
{
    NetworkManager* m = Manager();
    // No manager and an id without a view both lead to null for the script.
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
    // Goes through a real bool because the managed side passes an int. Serialize works on a
    // reference in both directions, and the write-back normalises the int, so a 7 comes back as 1.
    bool b = *value != 0;
    p.Serialize(b);
    *value = b ? 1 : 0;
}

void BitStream_Serializec(ScriptingObjectPtr self, char16_t* value)
{
    NetworkPacker& p = PackerOf(self);
    // Only the low byte of the character travels; the high byte stays whatever the receiver
    // already had. Sending 0x0141 transmits 0x41, and receiving 0x42 into a variable holding
    // 0x0141 leaves 0x0142.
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
    // The same four calls serve reading and writing, which keeps the component order equal at both
    // ends. InvokeOne also takes a quaternion in the order x, y, z, w. maxDelta is applied to each
    // component by itself, not to the rotation as a whole.
    p.Serialize(q->x, maxDelta);
    p.Serialize(q->y, maxDelta);
    p.Serialize(q->z, maxDelta);
    p.Serialize(q->w, maxDelta);
}

void BitStream_Serializev(ScriptingObjectPtr self, Vector3f* v, float maxDelta)
{
    NetworkPacker& p = PackerOf(self);
    // Component by component as for quaternions, with maxDelta applied to each axis separately.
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
    // A managed string cannot be filled in place, so the directions part here. Writing leaves the
    // script's variable alone; reading replaces its reference with a new string.
    if (p.IsWriting())
    {
        CoreString utf8 = ScriptingStringToUTF8(*value);
        // Copied with an explicit length, so a zero character inside the text does not cut it
        // short.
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
    // Even this query raises once the callback is over, because it needs the packer to answer.
    return PackerOf(self).IsReading() ? 1 : 0;
}

int32_t BitStream_get_isWriting(ScriptingObjectPtr self)
{
    return PackerOf(self).IsWriting() ? 1 : 0;
}

// ---- remote calls into scripts ----

// The managed NetworkMessageInfo: timestamp, sender, view id.
struct ManagedMessageInfo
{
    // InvokeOne divides its integer timestamp by 1000 to get this value, so 2500 arrives as 2.5.
    // The instantiate and serialize paths are given a double and store it unchanged.
    double timestamp;
    // A player id; for remote calls it is looked up from the sender's address.
    int32_t sender;
    NetworkViewID viewID;
};
// The record is passed to managed methods by address, so its layout is a contract: 8 bytes of
// time, 4 of sender and 12 of view id make 24 with no padding. Reordering or adding fields needs
// the same change on the managed side.
static_assert(sizeof(ManagedMessageInfo) == 24, "the managed record's layout");

// Element type codes of the CLI metadata format (ECMA-335), compared with what
// ScriptingTypeGetKind returns. The values are fixed by that format and must not be renumbered.
enum : int
{
    kEcmaBoolean = 0x02,
    kEcmaU1 = 0x05,
    kEcmaI4 = 0x08,
    kEcmaR4 = 0x0c,
    kEcmaString = 0x0e,
    kEcmaValueType = 0x11,
    kEcmaSZArray = 0x1d,
};

// The bytes of one element of an RPC array argument; 0 for element types a
// call cannot carry (strings among them).
uint32_t RPCArrayElementSize(ScriptingClassPtr element)
{
    if (element == nullptr)
        return 0;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    switch (ScriptingTypeGetKind(ScriptingClassGetType(element)))
    {
    case kEcmaBoolean:
    // Bytes are accepted only as array elements; InvokeOne has no case for a lone byte parameter
    // and rejects it.
    case kEcmaU1:
        return 1;
    case kEcmaI4:
    case kEcmaR4:
        return 4;
    case kEcmaValueType:
        // A player crosses as a single int32, the same way InvokeOne reads one.
        if (element == common.networkPlayer)
            return 4;
        // Three words for a view id, three floats for a vector.
        if (element == common.networkViewID || element == common.vector3)
            return 12;
        if (element == common.quaternion)
            return 16;
        // Other structs are refused, NetworkMessageInfo included: it can be a parameter but not an
        // array element.
        return 0;
    default:
        return 0;
    }
}

// int32 count, then the elements' bytes as they sit in memory. Null on a
// type the call cannot carry, a negative count or too few bytes left.
ScriptingArrayPtr ReadRPCArray(NetworkPacker& packer, UdpBitStream& data, ScriptingTypePtr type)
{
    ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(type);
    const uint32_t size = RPCArrayElementSize(element);
    // Starts negative, so a count that was never filled in fails the test below.
    int32_t count = -1;
    packer.Serialize(count);
    // The size is checked before allocating, so a count from the network cannot ask for more
    // memory than the data can fill. The negative test must come before the cast, and 64 bits keep
    // the product from wrapping: 10 vectors need 10 * 12 * 8 = 960 unread bits. A count of 0
    // passes and gives an empty array, not null.
    if (size == 0 || !packer.IsOk() || count < 0 || uint64_t(count) * size * 8 > data.GetNumberOfUnreadBits())
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(element, size, count);
    if (array == nullptr)
        return nullptr;
    // An empty array has no element 0 to take the address of, hence the count test. ReadBytes
    // continues in the stream the packer reads from, right after the count. Copying raw bytes
    // works because the accepted element types hold no references.
    if (count > 0 && !data.ReadBytes(static_cast<uint8_t*>(ScriptingArrayElementAddress(array, 0, int32_t(size))),
                                     size_t(count) * size))
        return nullptr;
    return array;
}

// Searches from the script's own class towards its parents, so a derived method hides one of the
// same name further up. The walk stops before MonoBehaviour, whose own methods are therefore not
// found. Only names are compared: among overloads in one class, the first listed wins.
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const std::string& name)
{
    const ScriptingClassPtr stop = GetCommonScriptingClasses().monoBehaviour;
    for (ScriptingClassPtr c = klass; c != nullptr && c != stop; c = ScriptingClassGetParent(c))
    {
        dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
        ScriptingClassGetMethods(c, methods);
        for (ScriptingMethodPtr m : methods)
            if (name == ScriptingMethodGetName(m))
                return m;
    }
    return nullptr;
}

// Decodes the arguments from the call data and runs the method; false when
// they do not match its parameters or it raised.
bool InvokeOne(NetworkManager& manager, MonoBehaviour& script, ScriptingMethodPtr method, UdpBitStream& data,
               const NetworkViewID& viewID, const UdpAddress& sender, uint64_t timestamp)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const int count = ScriptingMethodGetArgumentCount(method);
    // Room for one argument stored by value. The largest is ManagedMessageInfo with 24 bytes; a
    // quaternion takes 16.
    struct alignas(16) Slot
    {
        uint8_t bytes[32];
    };
    // A negative count is turned into 0 before the conversion to size_t. The vector gets its full
    // size here and must not grow later, because args holds pointers into it.
    std::vector<Slot> values(size_t(count > 0 ? count : 0));
    std::vector<void*> args(size_t(count > 0 ? count : 0));
    NetworkPacker packer(data, nullptr, nullptr, true);
    bool ok = true;
    // Stops at the first argument that fails, since everything after it in the stream would be
    // read from the wrong place.
    for (int i = 0; i < count && ok; ++i)
    {
        ScriptingTypePtr type = ScriptingMethodGetArgumentType(method, i);
        ScriptingClassPtr klass = ScriptingClassFromType(type);
        void* at = values[size_t(i)].bytes;
        // Values are passed to the invoke by the address of their slot. Strings and arrays are
        // references, so their cases replace this with the object itself.
        args[size_t(i)] = at;
        switch (ScriptingTypeGetKind(type))
        {
        case kEcmaBoolean:
        {
            // Read into a real bool and stored as exactly one byte, 0 or 1, the form of a managed
            // bool.
            bool b = false;
            packer.Serialize(b);
            *static_cast<uint8_t*>(at) = b ? 1 : 0;
            break;
        }
        case kEcmaI4:
            packer.Serialize(*static_cast<int32_t*>(at));
            break;
        case kEcmaR4:
            packer.Serialize(*static_cast<float*>(at), 0.0f);
            break;
        case kEcmaString:
        {
            std::string text;
            packer.Serialize(text);
            // The managed string is created only after a successful read; otherwise the check
            // below the switch ends the loop.
            args[size_t(i)] = packer.IsOk() ? ScriptingStringNewLength(text.data(), text.size()) : nullptr;
            break;
        }
        case kEcmaSZArray:
        {
            ScriptingArrayPtr array = ReadRPCArray(packer, data, type);
            args[size_t(i)] = array;
            // Null always means the array could not be decoded, so it fails the whole call and is
            // not passed on as a null argument.
            ok = array != nullptr;
            break;
        }
        case kEcmaValueType:
            if (klass == common.networkPlayer)
                packer.Serialize(*static_cast<int32_t*>(at));
            else if (klass == common.networkViewID)
                packer.Serialize(*static_cast<NetworkViewID*>(at));
            else if (klass == common.vector3 || klass == common.quaternion)
                for (int k = 0; k < (klass == common.vector3 ? 3 : 4); ++k)
                    packer.Serialize(static_cast<float*>(at)[k], 0.0f);
            else if (klass == common.networkMessageInfo)
            {
                // This parameter takes nothing from the call data; it is filled in locally. A
                // method may therefore declare it at any position without the sender passing
                // anything for it.
                ManagedMessageInfo info{double(timestamp) / 1000.0, manager.FindPlayerIdByAddress(sender), viewID};
                std::memcpy(at, &info, sizeof info);
            }
            else
                ok = false;
            break;
        default:
            ok = false;
            break;
        }
        // Tested after every argument, and joined with the old value so that a good packer does
        // not hide an unsupported type.
        ok = ok && packer.IsOk();
    }
    if (!ok)
    {
        manager.LogError("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                         ScriptingMethodGetName(method), ScriptingClassGetName(ScriptingMethodGetClass(method)));
        return false;
    }
    // A managed exception comes back through this pointer instead of unwinding native code. It is
    // logged against the script, and the false result lets the caller try the next script.
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result =
        ScriptingMethodInvoke(method, script.GetInstance(), args.empty() ? nullptr : args.data(), &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, script.GetInstanceID());
        return false;
    }
    // A method that hands back an enumerator runs on as a coroutine.
    const ScriptingMethodRef ref{method, 0};
    if (result != nullptr && IsCoroutineMethod(ref))
    {
        bool started = false;
        script.StartCoroutine(result, ref, &started);
    }
    return true;
}

// Goes through the object's components in order and ends with the first script whose method runs.
// A script without the method is passed over, and one whose arguments do not fit or that raises
// leaves the turn to later scripts. A script that has no instance, or a method lacking the
// attribute, ends the call at once.
void InvokeOnViewObject(NetworkManager& manager, NetworkView& view, const std::string& name, UdpBitStream& data,
                        const UdpAddress& sender, uint64_t timestamp)
{
    GameObject* go = view.GetGameObjectPtr();
    if (go == nullptr)
        return;
    // Start of the arguments, kept because every attempt moves the read position.
    const size_t start = data.GetReadOffset();
    bool found = false;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Zazav::Component* c = go->GetComponentAtIndex(i);
        if (c == nullptr || !c->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& script = *static_cast<MonoBehaviour*>(c);
        ScriptingClassPtr klass = script.ScriptCacheClass();
        ScriptingMethodPtr method = klass != nullptr ? FindMethod(klass, name) : nullptr;
        if (method == nullptr)
        {
            // Tells a script that could not be loaded from one that merely lacks the method; only
            // the first case ends the search.
            if (script.GetInstance() == nullptr)
            {
                manager.LogError("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                 name.c_str());
                return;
            }
            continue;
        }
        // Set before the attribute test and the invoke, so the final "does not exist" message
        // appears only when no script had the name. Failed attempts have logged their own error by
        // then.
        found = true;
        // The method name comes with the call, so without this test a remote peer could run any
        // method of a script by naming it.
        if (!ScriptingMethodHasAttribute(method, GetCommonScriptingClasses().rpc))
        {
            manager.LogError("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration",
                             name.c_str(), ScriptingClassGetName(klass));
            return;
        }
        // Rewinds to the first argument; otherwise a second candidate would start decoding where
        // the previous one gave up.
        data.SetReadOffset(start);
        if (InvokeOne(manager, script, method, data, view.GetViewID(), sender, timestamp))
            return;
    }
    if (!found)
        manager.LogError("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                         name.c_str(), go->GetName());
}

// Depth first over a network-instantiated hierarchy: OnNetworkInstantiate
// of every script that has it; only a NetworkMessageInfo parameter can be
// filled (the call's time and sender, no view).
void RunOnNetworkInstantiate(NetworkManager& manager, Transform& node, double timestamp, int sender)
{
    GameObject& go = node.GetGameObject();
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Zazav::Component* c = go.GetComponentAtIndex(i);
        if (c == nullptr || !c->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& script = *static_cast<MonoBehaviour*>(c);
        ScriptingClassPtr klass = script.ScriptCacheClass();
        // Unlike in a remote call, a script that is not loaded is logged and passed over, and the
        // remaining ones still get their message.
        if (klass == nullptr || script.GetInstance() == nullptr)
        {
            manager.LogError("Network instantiated object, %s, has a missing script component attached", go.GetName());
            continue;
        }
        ScriptingMethodPtr method = FindMethod(klass, "OnNetworkInstantiate");
        if (method == nullptr)
            continue;
        const int count = ScriptingMethodGetArgumentCount(method);
        // Built anew for each script, so a method that changes its record does not affect the next
        // one.
        ManagedMessageInfo info{timestamp, sender, NetworkViewID()};
        void* args[1] = {&info};
        // Accepts no parameter or a single NetworkMessageInfo. The count is tested first, so the
        // type of parameter 0 is asked for only when there is exactly one.
        if (count > 1 || (count == 1 && ScriptingClassFromType(ScriptingMethodGetArgumentType(method, 0)) !=
                                            common.networkMessageInfo))
        {
            manager.LogError("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                             ScriptingMethodGetName(method), ScriptingClassGetName(klass));
            continue;
        }
        ScriptingObjectPtr exception = nullptr;
        ScriptingObjectPtr result = ScriptingMethodInvoke(method, script.GetInstance(), count == 1 ? args : nullptr,
                                                          &exception);
        if (exception != nullptr)
        {
            LogScriptingException(exception, script.GetInstanceID());
            // An exception in one script stops neither its siblings nor the children.
            continue;
        }
        const ScriptingMethodRef ref{method, 0};
        if (result != nullptr && IsCoroutineMethod(ref))
        {
            bool started = false;
            script.StartCoroutine(result, ref, &started);
        }
    }
    // Children follow after all scripts of this node, so a parent's OnNetworkInstantiate has run
    // before those below it.
    for (int i = 0; i < node.GetChildCount(); ++i)
        RunOnNetworkInstantiate(manager, *node.GetChild(i), timestamp, sender);
}

// Entry point for the instantiate hook: starts the recursion at the root's transform and does
// nothing if there is none.
void NetworkInstantiated(NetworkManager& manager, GameObject& root, double timestamp, int sender)
{
    if (Transform* t = root.GetTransform())
        RunOnNetworkInstantiate(manager, *t, timestamp, sender);
}

// OnSerializeNetworkView of an observed script: the managed BitStream holds
// the packer only for the call.
bool SerializeScript(NetworkView& view, Zazav::Component& component, NetworkPacker& packer, double timestamp,
                     int sender)
{
    // False from this function means the script was not called; once the method has been invoked
    // the result is true, even if it raised.
    if (!component.Is<MonoBehaviour>())
        return false;
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    ScriptingClassPtr klass = script.ScriptCacheClass();
    ScriptingObjectPtr instance = script.GetInstance();
    GameObject* go = script.GetGameObjectPtr();
    // Scripts on inactive objects are left out, and so are those without a loaded class, an
    // instance or a game object.
    if (klass == nullptr || instance == nullptr || go == nullptr || !go->IsActive())
        return false;
    ScriptingMethodPtr method = FindMethod(klass, "OnSerializeNetworkView");
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // The method must take exactly two parameters, filled below with the stream and the message
    // info in that order.
    if (method == nullptr || ScriptingMethodGetArgumentCount(method) != 2 || common.bitStream == nullptr)
        return false;
    ScriptingObjectPtr stream = ScriptingObjectNew(common.bitStream);
    if (stream == nullptr)
        return false;
    // The stream only borrows the packer, which belongs to the caller; nothing here extends its
    // lifetime.
    ScriptingObjectSetCachedPtr(stream, &packer);
    ManagedMessageInfo info{timestamp, sender, view.GetViewID()};
    // The stream is a reference and goes in as the object itself, the info is a struct and goes in
    // by address.
    void* args[2] = {stream, &info};
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(method, instance, args, &exception);
    // Must run whether or not the script raised, which works because the exception is returned
    // through a pointer. A script that stored the stream then gets PackerOf's exception instead of
    // a pointer to a packer that may be gone.
    ScriptingObjectSetCachedPtr(stream, nullptr);
    if (exception != nullptr)
        LogScriptingException(exception, script.GetInstanceID());
    return true;
}

// Adapts NoteScriptRPCName to the callback's signature; the second argument is ignored.
void NoteRPCMethod(const char* name, uint8_t)
{
    NoteScriptRPCName(name);
}

// Remote calls and observed scripts reach scripts once the scripting
// module is linked in; every cached class names its RPC methods.
const bool g_ScriptHooksInstalled = (SetNetworkRPCInvokeHook(&InvokeOnViewObject),
                                     NetworkView::SetScriptSerializeHook(&SerializeScript),
                                     SetNetworkInstantiateHook(&NetworkInstantiated),
                                     SetRPCMethodCallback(&NoteRPCMethod), true);
} // namespace

// The native signatures must follow the managed declarations, which the compiler cannot check.
// Rows with INTERNAL_CALL_ in the name receive their structs by address, which is why Serializeq,
// Serializev and the view id functions take pointers.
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

// Expands the rows above into the table behind GetNetworkingBindings. The script hooks are not
// part of it; they are installed by the static initialiser further up.
ZZ_DEFINE_BINDING_TABLE(GetNetworkingBindings, ZZ_NETWORKING_BINDINGS)
