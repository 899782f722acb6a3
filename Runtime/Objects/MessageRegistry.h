#pragma once

// Built-in messages: the engine's named notifications to components. Each
// message is one static MessageRecord; the message list holds them in
// registration order, and BuildMessageMap collects them by name for the
// message handler, which numbers them in byte order of their names.

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Objects/LabelAllocator.h"

struct TypeRecord;

enum MessageOptions : uint32_t
{
    kSendToScripts = 1u << 0,
    kNotInMessageTable = 1u << 1, // takes no part in the map; id stays -1
    kSkipDisabledScripts = 1u << 2,
};

struct MessageRecord
{
    const char* name;
    const char* scriptParameterType; // script-side type of an integer code, or null
    int32_t messageId;               // -1 until the message handler numbers the messages
    const TypeRecord* parameterType; // class or value type of the parameter, or null
    uint32_t options;
};

struct MessageNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Name -> a copy of the first record registered under that name.
typedef std::map<const char*, MessageRecord, MessageNameLess,
                 LabelAllocator<std::pair<const char* const, MessageRecord>, kMemDefault>>
    MessageMap;

class MessageList
{
public:
    struct Node
    {
        MessageRecord* record;
        Node* prev;
        Node* next;
    };

    // Null before StaticInitialize.
    static MessageList* Get();
    // Creates the list with the built-in messages in table order, and frees it
    // (the start-up record of order 0 and its cleanup).
    static void StaticInitialize();
    static void StaticDestroy();

    // Appends a record (nodes are allocated with label Permanent).
    void Add(MessageRecord* record);
    // Takes a record out again (the first node holding it).
    void Remove(MessageRecord* record);
    int Count() const { return m_Count; }
    Node* First() const { return m_Sentinel.next; }
    const Node* End() const { return &m_Sentinel; }

    MessageList();
    ~MessageList();

private:
    Node m_Sentinel;
    int m_Count = 0;
};

// Every listed record whose NotInMessageTable bit equals notInTableFlag,
// keyed by name; conflicting definitions are logged and the first one kept.
MessageMap BuildMessageMap(bool notInTableFlag);

// The built-in messages, in registration order.
extern MessageRecord kOnTriggerEnter;
extern MessageRecord kOnTriggerExit;
extern MessageRecord kOnTriggerStay;
extern MessageRecord kOnCollisionEnter;
extern MessageRecord kOnCollisionExit;
extern MessageRecord kOnCollisionStay;
extern MessageRecord kOnCollisionEnter2D;
extern MessageRecord kOnCollisionExit2D;
extern MessageRecord kOnCollisionStay2D;
extern MessageRecord kOnTriggerEnter2D;
extern MessageRecord kOnTriggerExit2D;
extern MessageRecord kOnTriggerStay2D;
extern MessageRecord kOnJointBreak2D;
extern MessageRecord kOnJointBreak;
extern MessageRecord kOnTransformChanged;
extern MessageRecord kOnBeforeTransformParentChanged;
extern MessageRecord kOnTransformParentChanged;
extern MessageRecord kOnTransformChildrenChanged;
extern MessageRecord kOnParticleCollision;
extern MessageRecord kOnParticleTrigger;
extern MessageRecord kOnDidModifyMeshValidity;
extern MessageRecord kOnDidModifyMeshDelete;
extern MessageRecord kOnDidModifyMeshBounds;
extern MessageRecord kOnDidModifyMesh;
extern MessageRecord kOnLayersChanged;
extern MessageRecord kOnDestroyedComponent;
extern MessageRecord kOnDidAddComponent;
extern MessageRecord kOnDidRemoveComponent;
extern MessageRecord kOnBecameVisible;
extern MessageRecord kOnBecameInvisible;
extern MessageRecord kOnWillRenderObject;
extern MessageRecord kOnPreCull;
extern MessageRecord kOnPostRender;
extern MessageRecord kOnPreRender;
extern MessageRecord kOnControllerColliderHit;
extern MessageRecord kOnAnimatorMove;
extern MessageRecord kOnAnimatorMoveBuiltin;
extern MessageRecord kOnAnimatorIK;
extern MessageRecord kForceRecreateCollider;
extern MessageRecord kOnServerInitialized;
extern MessageRecord kOnPlayerConnected;
extern MessageRecord kOnConnectedToServer;
extern MessageRecord kOnPlayerDisconnected;
extern MessageRecord kOnDisconnectedFromServer;
extern MessageRecord kOnFailedToConnect;
extern MessageRecord kOnFailedToConnectToMasterServer;
extern MessageRecord kOnDisconnectedFromMasterServer;
extern MessageRecord kOnMasterServerEvent;
extern MessageRecord kOnLevelWasLoaded;
extern MessageRecord kOnApplicationPause;
extern MessageRecord kOnApplicationFocus;
extern MessageRecord kOnApplicationQuit;
extern MessageRecord kOnTerrainChanged;
extern MessageRecord kOnDidModifyAnimatorController;
extern MessageRecord kOnDidModifyMotion;
extern MessageRecord kOnDidDeleteMotion;
extern MessageRecord kOnDidVelocityChange;
extern MessageRecord kOnDidModifyAvatar;
extern MessageRecord kOnRectTransformRemoved;
extern MessageRecord kOnDidModifyAudioMixer;
extern MessageRecord kOnChangeAudioMixerFloat;
extern MessageRecord kOnChangeAudioMixerMute;
extern MessageRecord kOnChangeAudioMixerSolo;
extern MessageRecord kOnChangeAudioMixerBypassGroupEffects;
extern MessageRecord kOnChangeAudioMixerBypassSingleEffect;
extern MessageRecord kOnRectTransformDimensionsChange;
extern MessageRecord kOnMovieEvent;
extern MessageRecord kOnCanvasGroupChanged;
extern MessageRecord kOnCanvasHierarchyChanged;
extern MessageRecord kOnSetPolygon2D;
extern MessageRecord kOnMeshFilterChanged;

// The built-in records in registration order (71).
MessageRecord* const* GetBuiltinMessages(int& count);
