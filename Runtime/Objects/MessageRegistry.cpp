#include "Runtime/Objects/MessageRegistry.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Parameter classes; their records are filled when their modules register them.
class Collider;
class Collider2D;
class Joint2D;
class GameObject;
class Mesh;
namespace Zazav
{
class Component;
}

MessageRecord kOnTriggerEnter = {"OnTriggerEnter", nullptr, -1, TypeOf<Collider>(), 1};
MessageRecord kOnTriggerExit = {"OnTriggerExit", nullptr, -1, TypeOf<Collider>(), 1};
MessageRecord kOnTriggerStay = {"OnTriggerStay", nullptr, -1, TypeOf<Collider>(), 1};
MessageRecord kOnCollisionEnter = {"OnCollisionEnter", nullptr, -1, TypeOf<Collision>(), 1};
MessageRecord kOnCollisionExit = {"OnCollisionExit", nullptr, -1, TypeOf<Collision>(), 1};
MessageRecord kOnCollisionStay = {"OnCollisionStay", nullptr, -1, TypeOf<Collision>(), 1};
MessageRecord kOnCollisionEnter2D = {"OnCollisionEnter2D", nullptr, -1, TypeOf<Collision2D>(), 1};
MessageRecord kOnCollisionExit2D = {"OnCollisionExit2D", nullptr, -1, TypeOf<Collision2D>(), 1};
MessageRecord kOnCollisionStay2D = {"OnCollisionStay2D", nullptr, -1, TypeOf<Collision2D>(), 1};
MessageRecord kOnTriggerEnter2D = {"OnTriggerEnter2D", nullptr, -1, TypeOf<Collider2D>(), 1};
MessageRecord kOnTriggerExit2D = {"OnTriggerExit2D", nullptr, -1, TypeOf<Collider2D>(), 1};
MessageRecord kOnTriggerStay2D = {"OnTriggerStay2D", nullptr, -1, TypeOf<Collider2D>(), 1};
MessageRecord kOnJointBreak2D = {"OnJointBreak2D", nullptr, -1, TypeOf<Joint2D>(), 1};
MessageRecord kOnJointBreak = {"OnJointBreak", nullptr, -1, TypeOf<float>(), 1};
MessageRecord kOnTransformChanged = {"OnTransformChanged", nullptr, -1, TypeOf<int>(), 0};
MessageRecord kOnBeforeTransformParentChanged = {"OnBeforeTransformParentChanged", nullptr, -1, nullptr, 1};
MessageRecord kOnTransformParentChanged = {"OnTransformParentChanged", nullptr, -1, nullptr, 1};
MessageRecord kOnTransformChildrenChanged = {"OnTransformChildrenChanged", nullptr, -1, nullptr, 1};
MessageRecord kOnParticleCollision = {"OnParticleCollision", nullptr, -1, TypeOf<GameObject>(), 1};
MessageRecord kOnParticleTrigger = {"OnParticleTrigger", nullptr, -1, nullptr, 1};
MessageRecord kOnDidModifyMeshValidity = {"OnDidModifyMeshValidity", nullptr, -1, nullptr, 0};
MessageRecord kOnDidModifyMeshDelete = {"OnDidModifyMeshDelete", nullptr, -1, TypeOf<Mesh>(), 0};
MessageRecord kOnDidModifyMeshBounds = {"OnDidModifyMeshBounds", nullptr, -1, nullptr, 0};
MessageRecord kOnDidModifyMesh = {"OnDidModifyMesh", nullptr, -1, nullptr, 0};
MessageRecord kOnLayersChanged = {"OnLayersChanged", nullptr, -1, nullptr, 0};
MessageRecord kOnDestroyedComponent = {"OnDestroyedComponent", nullptr, -1, nullptr, 2};
MessageRecord kOnDidAddComponent = {"OnDidAddComponent", nullptr, -1, TypeOf<Zazav::Component>(), 0};
MessageRecord kOnDidRemoveComponent = {"OnDidRemoveComponent", nullptr, -1, TypeOf<Zazav::Component>(), 0};
MessageRecord kOnBecameVisible = {"OnBecameVisible", nullptr, -1, nullptr, 1};
MessageRecord kOnBecameInvisible = {"OnBecameInvisible", nullptr, -1, nullptr, 1};
MessageRecord kOnWillRenderObject = {"OnWillRenderObject", nullptr, -1, nullptr, 5};
MessageRecord kOnPreCull = {"OnPreCull", nullptr, -1, nullptr, 5};
MessageRecord kOnPostRender = {"OnPostRender", nullptr, -1, nullptr, 5};
MessageRecord kOnPreRender = {"OnPreRender", nullptr, -1, nullptr, 5};
MessageRecord kOnControllerColliderHit = {"OnControllerColliderHit", nullptr, -1, TypeOf<MonoObject>(), 1};
MessageRecord kOnAnimatorMove = {"OnAnimatorMove", nullptr, -1, nullptr, 5};
MessageRecord kOnAnimatorMoveBuiltin = {"OnAnimatorMoveBuiltin", nullptr, -1, TypeOf<RootMotionData>(), 0};
MessageRecord kOnAnimatorIK = {"OnAnimatorIK", nullptr, -1, TypeOf<int>(), 5};
MessageRecord kForceRecreateCollider = {"ForceRecreateCollider", nullptr, -1, nullptr, 0};
MessageRecord kOnServerInitialized = {"OnServerInitialized", "NetworkPlayer", -1, TypeOf<int>(), 1};
MessageRecord kOnPlayerConnected = {"OnPlayerConnected", "NetworkPlayer", -1, TypeOf<int>(), 1};
MessageRecord kOnConnectedToServer = {"OnConnectedToServer", nullptr, -1, nullptr, 1};
MessageRecord kOnPlayerDisconnected = {"OnPlayerDisconnected", "NetworkPlayer", -1, TypeOf<int>(), 1};
MessageRecord kOnDisconnectedFromServer = {"OnDisconnectedFromServer", "NetworkDisconnection", -1, TypeOf<int>(), 1};
MessageRecord kOnFailedToConnect = {"OnFailedToConnect", "NetworkConnectionError", -1, TypeOf<int>(), 1};
MessageRecord kOnFailedToConnectToMasterServer = {"OnFailedToConnectToMasterServer", "NetworkConnectionError", -1, TypeOf<int>(), 1};
MessageRecord kOnDisconnectedFromMasterServer = {"OnDisconnectedFromMasterServer", "NetworkDisconnection", -1, TypeOf<int>(), 1};
MessageRecord kOnMasterServerEvent = {"OnMasterServerEvent", "MasterServerEvent", -1, TypeOf<int>(), 1};
MessageRecord kOnLevelWasLoaded = {"OnLevelWasLoaded", nullptr, -1, TypeOf<int>(), 1};
MessageRecord kOnApplicationPause = {"OnApplicationPause", nullptr, -1, TypeOf<bool>(), 1};
MessageRecord kOnApplicationFocus = {"OnApplicationFocus", nullptr, -1, TypeOf<bool>(), 1};
MessageRecord kOnApplicationQuit = {"OnApplicationQuit", nullptr, -1, nullptr, 1};
MessageRecord kOnTerrainChanged = {"OnTerrainChanged", "TerrainChangedFlags", -1, TypeOf<int>(), 1};
MessageRecord kOnDidModifyAnimatorController = {"OnDidModifyAnimatorController", nullptr, -1, nullptr, 0};
MessageRecord kOnDidModifyMotion = {"OnDidModifyMotion", nullptr, -1, nullptr, 0};
MessageRecord kOnDidDeleteMotion = {"OnDidDeleteMotion", nullptr, -1, nullptr, 0};
MessageRecord kOnDidVelocityChange = {"OnDidVelocityChange", nullptr, -1, TypeOf<Vector3f>(), 4};
MessageRecord kOnDidModifyAvatar = {"OnDidModifyAvatar", nullptr, -1, nullptr, 0};
MessageRecord kOnRectTransformRemoved = {"OnRectTransformRemoved", nullptr, -1, nullptr, 1};
MessageRecord kOnDidModifyAudioMixer = {"OnDidModifyAudioMixer", nullptr, -1, nullptr, 0};
MessageRecord kOnChangeAudioMixerFloat = {"OnChangeAudioMixerFloat", nullptr, -1, TypeOf<AudioMixerLiveUpdateFloat>(), 0};
MessageRecord kOnChangeAudioMixerMute = {"OnChangeAudioMixerMute", nullptr, -1, TypeOf<AudioMixerLiveUpdateBool>(), 0};
MessageRecord kOnChangeAudioMixerSolo = {"OnChangeAudioMixerSolo", nullptr, -1, TypeOf<AudioMixerLiveUpdateBool>(), 0};
MessageRecord kOnChangeAudioMixerBypassGroupEffects = {"OnChangeAudioMixerBypassGroupEffects", nullptr, -1, TypeOf<AudioMixerLiveUpdateBool>(), 0};
MessageRecord kOnChangeAudioMixerBypassSingleEffect = {"OnChangeAudioMixerBypassSingleEffect", nullptr, -1, TypeOf<AudioMixerLiveUpdateBool>(), 0};
MessageRecord kOnRectTransformDimensionsChange = {"OnRectTransformDimensionsChange", nullptr, -1, nullptr, 1};
MessageRecord kOnMovieEvent = {"OnMovieEvent", nullptr, -1, TypeOf<int>(), 1};
MessageRecord kOnCanvasGroupChanged = {"OnCanvasGroupChanged", nullptr, -1, nullptr, 1};
MessageRecord kOnCanvasHierarchyChanged = {"OnCanvasHierarchyChanged", nullptr, -1, nullptr, 1};
MessageRecord kOnSetPolygon2D = {"OnSetPolygon2D", nullptr, -1, TypeOf<Polygon2D>(), 0};
MessageRecord kOnMeshFilterChanged = {"OnMeshFilterChanged", nullptr, -1, nullptr, 0};

namespace
{
MessageRecord* const kBuiltinMessages[] = {
    &kOnTriggerEnter,
    &kOnTriggerExit,
    &kOnTriggerStay,
    &kOnCollisionEnter,
    &kOnCollisionExit,
    &kOnCollisionStay,
    &kOnCollisionEnter2D,
    &kOnCollisionExit2D,
    &kOnCollisionStay2D,
    &kOnTriggerEnter2D,
    &kOnTriggerExit2D,
    &kOnTriggerStay2D,
    &kOnJointBreak2D,
    &kOnJointBreak,
    &kOnTransformChanged,
    &kOnBeforeTransformParentChanged,
    &kOnTransformParentChanged,
    &kOnTransformChildrenChanged,
    &kOnParticleCollision,
    &kOnParticleTrigger,
    &kOnDidModifyMeshValidity,
    &kOnDidModifyMeshDelete,
    &kOnDidModifyMeshBounds,
    &kOnDidModifyMesh,
    &kOnLayersChanged,
    &kOnDestroyedComponent,
    &kOnDidAddComponent,
    &kOnDidRemoveComponent,
    &kOnBecameVisible,
    &kOnBecameInvisible,
    &kOnWillRenderObject,
    &kOnPreCull,
    &kOnPostRender,
    &kOnPreRender,
    &kOnControllerColliderHit,
    &kOnAnimatorMove,
    &kOnAnimatorMoveBuiltin,
    &kOnAnimatorIK,
    &kForceRecreateCollider,
    &kOnServerInitialized,
    &kOnPlayerConnected,
    &kOnConnectedToServer,
    &kOnPlayerDisconnected,
    &kOnDisconnectedFromServer,
    &kOnFailedToConnect,
    &kOnFailedToConnectToMasterServer,
    &kOnDisconnectedFromMasterServer,
    &kOnMasterServerEvent,
    &kOnLevelWasLoaded,
    &kOnApplicationPause,
    &kOnApplicationFocus,
    &kOnApplicationQuit,
    &kOnTerrainChanged,
    &kOnDidModifyAnimatorController,
    &kOnDidModifyMotion,
    &kOnDidDeleteMotion,
    &kOnDidVelocityChange,
    &kOnDidModifyAvatar,
    &kOnRectTransformRemoved,
    &kOnDidModifyAudioMixer,
    &kOnChangeAudioMixerFloat,
    &kOnChangeAudioMixerMute,
    &kOnChangeAudioMixerSolo,
    &kOnChangeAudioMixerBypassGroupEffects,
    &kOnChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange,
    &kOnMovieEvent,
    &kOnCanvasGroupChanged,
    &kOnCanvasHierarchyChanged,
    &kOnSetPolygon2D,
    &kOnMeshFilterChanged,
};
static_assert(sizeof(kBuiltinMessages) / sizeof(kBuiltinMessages[0]) == 71, "71 built-in messages");

MessageList* g_MessageList = nullptr;

void InitializeMessageList(void*)
{
    MessageList::StaticInitialize();
}
void CleanupMessageList(void*)
{
    MessageList::StaticDestroy();
}
RegisterInitializeCleanup s_MessageListRecord(&InitializeMessageList, &CleanupMessageList, 0);
} // namespace

MessageRecord* const* GetBuiltinMessages(int& count)
{
    count = int(sizeof(kBuiltinMessages) / sizeof(kBuiltinMessages[0]));
    return kBuiltinMessages;
}

MessageList::MessageList()
{
    m_Sentinel.record = nullptr;
    m_Sentinel.prev = &m_Sentinel;
    m_Sentinel.next = &m_Sentinel;
}

MessageList::~MessageList()
{
    Node* n = m_Sentinel.next;
    while (n != &m_Sentinel)
    {
        Node* next = n->next;
        FreeWithLabel(n, kMemPermanent);
        n = next;
    }
}

void MessageList::Add(MessageRecord* record)
{
    Node* n = static_cast<Node*>(AllocateAligned(sizeof(Node), alignof(Node), kMemPermanent, kAllocateOptionNone, "",
                                                 __LINE__));
    n->record = record;
    n->next = &m_Sentinel;
    n->prev = m_Sentinel.prev;
    m_Sentinel.prev->next = n;
    m_Sentinel.prev = n;
    ++m_Count;
}

void MessageList::Remove(MessageRecord* record)
{
    for (Node* n = m_Sentinel.next; n != &m_Sentinel; n = n->next)
    {
        if (n->record != record)
            continue;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        FreeWithLabel(n, kMemPermanent);
        --m_Count;
        return;
    }
}

MessageList* MessageList::Get()
{
    return g_MessageList;
}

void MessageList::StaticInitialize()
{
    if (g_MessageList != nullptr)
        return;
    g_MessageList = NewWithLabel<MessageList>(kMemPermanent);
    for (MessageRecord* r : kBuiltinMessages)
        g_MessageList->Add(r);
}

void MessageList::StaticDestroy()
{
    DeleteObjectWithLabel(g_MessageList, kMemPermanent);
    g_MessageList = nullptr;
}

MessageMap BuildMessageMap(bool notInTableFlag)
{
    MessageMap map;
    MessageList* list = MessageList::Get();
    if (list == nullptr)
        return map;
    for (MessageList::Node* n = list->First(); n != list->End(); n = n->next)
    {
        const MessageRecord& r = *n->record;
        if (((r.options & kNotInMessageTable) != 0) != notInTableFlag)
            continue;
        std::pair<MessageMap::iterator, bool> inserted = map.insert(std::make_pair(r.name, r));
        if (inserted.second)
            continue;
        const MessageRecord& first = inserted.first->second;
        if (first.parameterType != r.parameterType)
            LogFormatted(kLogError, 0,
                         "There are conflicting definitions of the message: %s. The parameter of one message has to "
                         "be the same across all definitions of that message.",
                         r.name);
        if (first.scriptParameterType != r.scriptParameterType)
            LogFormatted(kLogError, 0,
                         "There are conflicting definitions of the message: %s. The parameter of one message has to "
                         "be the same across all definitions of that message.",
                         r.name);
        if (first.options != r.options)
            LogFormatted(kLogError, 0, "There are conflicting options of the message: %s", r.name);
    }
    return map;
}
