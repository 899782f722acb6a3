#pragma once

// The message handler: one table of (class, message) handlers. Classes
// register a handler per message they handle; ResolveCallbacks inherits
// handlers down the class tree and builds a bit matrix, so dispatch to a
// component costs one bit test and an array index.
//
// Set-up: Initialize (numbers the messages) -> RegisterMessageCallback /
// RegisterFallback from the per-class initialisation callbacks ->
// ResolveCallbacks (during graphics start-up) -> dispatch -> Cleanup.
// Main thread only; read without locks after ResolveCallbacks.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/MessageRegistry.h"

class Object;
struct TypeRecord;

// What a message carries: the type of the value (or none), the value (a
// pointer or a number) and one further word.
struct MessageData
{
    const TypeRecord* type = nullptr;
    intptr_t data = 0;
    intptr_t extra = 0;

    MessageData() = default;
    MessageData(const TypeRecord* t, intptr_t value) : type(t), data(value) {}
    template <class T>
    T* GetPointer() const
    {
        return reinterpret_cast<T*>(data);
    }
};

typedef void (*MessageHandlerFunction)(Object* receiver, int messageIndex, MessageData& data);
// The batch form of a handler: calls it for receivers[0, count) in order, each
// with its own copy of data, as that many separate calls would, and stops
// after a call that moves the receivers version from `version`. Returns the
// number of calls made. Senders that hold many receivers of one handler use
// it to save an indirect call per receiver.
typedef uint32_t (*MessageBatchFunction)(Object* const* receivers, uint32_t count, int messageIndex,
                                         const MessageData& data, uint64_t version);
// Says whether a fallback will really handle a message for this receiver.
typedef bool (*MessageFallbackCheck)(Object* receiver, int messageIndex, MessageData& data);

class MessageHandler
{
public:
    struct ClassEntry
    {
        dynamic_array<MessageHandlerFunction> handlers{kMemPermanent};
        dynamic_array<const TypeRecord*> parameterTypes{kMemPermanent};
        MessageHandlerFunction fallback = nullptr;
        MessageFallbackCheck fallbackCheck = nullptr;
    };
    // A copy of the registry's record.
    struct MessageEntry
    {
        const char* name;
        const char* scriptParameterType;
        int32_t messageIndex;
        const TypeRecord* parameterType;
        uint32_t options;
    };

    void Initialize(const TypeRecord* rootType);
    void RegisterMessageCallback(const TypeRecord* classType, const MessageRecord& message,
                                 MessageHandlerFunction handler, const TypeRecord* parameterType);
    void RegisterFallback(const TypeRecord* classType, MessageHandlerFunction fallback, MessageFallbackCheck check);
    void ResolveCallbacks();
    void Cleanup();

    // True when a component of the class handles the message (one bit test).
    bool HasMessageCallback(uint32_t classIndex, int messageIndex) const
    {
        if (classIndex >= m_ClassCount || uint32_t(messageIndex) >= m_MessageCount)
            return false;
        size_t bit = size_t(classIndex) + size_t(m_ClassCount) * size_t(messageIndex);
        return (m_Bits[bit >> 5] >> (bit & 31)) & 1u;
    }
    void HandleMessage(Object* receiver, uint32_t classIndex, int messageIndex, MessageData& data) const;
    // The function HandleMessage would call for each class whose bit is set
    // for the message, null for the others; indexed by class index, class
    // count entries. Null for a message outside the matrix.
    const MessageHandlerFunction* GetReceiverRow(int messageIndex) const
    {
        if (uint32_t(messageIndex) >= m_MessageCount || m_Receivers == nullptr)
            return nullptr;
        return m_Receivers + size_t(m_ClassCount) * size_t(messageIndex);
    }
    // The batch form registered for a handler function, or null.
    MessageBatchFunction FindBatchForm(MessageHandlerFunction handler) const;
    void RegisterBatchForm(MessageHandlerFunction handler, MessageBatchFunction batch);
    // True when the class itself (or its bases) has a handler, not just a fallback.
    bool HasOwnHandler(uint32_t classIndex, int messageIndex) const;
    bool WillFallbackHandle(Object* receiver, uint32_t classIndex, int messageIndex) const;

    const char* GetMessageName(int index) const { return m_Messages[index].name; }
    const TypeRecord* GetMessageParameterType(int index) const { return m_Messages[index].parameterType; }
    const MessageEntry& GetMessageEntry(int index) const { return m_Messages[index]; }
    int GetMessageCount() const { return int(m_Messages.size()); }
    // Index of a message by name, or -1.
    int FindMessageIndex(const char* name) const;
    uint32_t GetClassCount() const { return m_ClassCount; }

private:
    void EnsureClassEntries(uint32_t classIndex);
    MessageHandlerFunction ResolvedReceiver(uint32_t classIndex, uint32_t messageIndex) const;
    void UpdateReceivers(uint32_t classIndex);

    const TypeRecord* m_RootType = nullptr;
    uint32_t* m_Bits = nullptr;
    // The bit matrix with each set bit resolved to its function, so that a
    // delivery is one load.
    MessageHandlerFunction* m_Receivers = nullptr;
    size_t m_BitWords = 0;
    dynamic_array<ClassEntry*> m_Classes{kMemPermanent};
    uint32_t m_ClassCount = 0;
    uint32_t m_MessageCount = 0;
    dynamic_array<MessageEntry> m_Messages{kMemPermanent};
    struct BatchForm
    {
        MessageHandlerFunction handler;
        MessageBatchFunction batch;
    };
    dynamic_array<BatchForm> m_BatchForms{kMemPermanent};
};

MessageHandler& GetMessageHandler();

// Changes whenever what a message sent to a game object reaches may change:
// a component list is edited, a component changes game object or goes away,
// or the handler tables change. Caches of resolved receivers compare it.
// Starts at 1; 0 is never a current value.
extern std::atomic<uint64_t> g_MessageReceiversVersion;
inline uint64_t GetMessageReceiversVersion()
{
    return g_MessageReceiversVersion.load(std::memory_order_relaxed);
}
// Declared again in GameObject.h, which stays light.
void InvalidateMessageReceivers();

inline void RegisterMessageCallback(const TypeRecord* classType, const MessageRecord& message,
                                    MessageHandlerFunction handler, const TypeRecord* parameterType)
{
    GetMessageHandler().RegisterMessageCallback(classType, message, handler, parameterType);
}

template <MessageHandlerFunction Handler>
uint32_t CallMessageHandlerBatch(Object* const* receivers, uint32_t count, int messageIndex, const MessageData& data,
                                 uint64_t version)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        MessageData copy = data;
        Handler(receivers[i], messageIndex, copy);
        if (GetMessageReceiversVersion() != version)
            return i + 1;
    }
    return count;
}

// Registers a handler known at compile time together with its batch form.
// Delivery is the same as with the plain registration.
template <MessageHandlerFunction Handler>
void RegisterMessageCallback(MessageHandler& handler, const TypeRecord* classType, const MessageRecord& message,
                             const TypeRecord* parameterType)
{
    handler.RegisterBatchForm(Handler, &CallMessageHandlerBatch<Handler>);
    handler.RegisterMessageCallback(classType, message, Handler, parameterType);
}

// Dispatch over a game object's component list: an array of pairs with
// `typeIndex` (the component's runtime type index) and `component`. The
// length is read again after each delivery, so handlers that add or remove
// components change how far the walk goes; pairs are visited by position.
template <class PairArray>
void SendMessageToComponentPairs(PairArray& pairs, const MessageRecord& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    int index = message.messageId;
    const MessageHandlerFunction* row = handler.GetReceiverRow(index);
    if (row == nullptr)
        return;
    uint32_t classCount = handler.GetClassCount();
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        uint32_t typeIndex = pairs[i].typeIndex;
        if (typeIndex < classCount)
            if (MessageHandlerFunction f = row[typeIndex])
                f(pairs[i].component, index, data);
    }
}

// True when some component would really handle the message.
template <class PairArray>
bool WillComponentPairsHandleMessage(const PairArray& pairs, const MessageRecord& message)
{
    const MessageHandler& handler = GetMessageHandler();
    int index = message.messageId;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        uint32_t typeIndex = pairs[i].typeIndex;
        if (!handler.HasMessageCallback(typeIndex, index))
            continue;
        if (handler.HasOwnHandler(typeIndex, index))
            return true;
        if ((message.options & kSendToScripts) != 0 && handler.WillFallbackHandle(pairs[i].component, typeIndex, index))
            return true;
    }
    return false;
}

// Delivers to one component when its class handles the message.
void SendMessageToComponent(Object* component, const MessageRecord& message, MessageData& data);
