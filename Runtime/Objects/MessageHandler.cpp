/*
 * Routes messages to handler functions by class index and message index. Initialize numbers the
 * messages, registrations then fill one entry per class, and ResolveCallbacks copies handlers down
 * the inheritance chain and flattens the result into a bit table and a function table.
 * SendMessageToComponent needs only the function table: one row per message, indexed by the
 * receiver's class. Registrations that derived classes should inherit must therefore come after
 * Initialize and before ResolveCallbacks. Changes to what a lookup may answer advance a shared
 * version counter, so that senders can drop cached results.
 */
#include "Runtime/Objects/MessageHandler.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Utilities/UserList.h"

// Counting starts at 1, which leaves 0 free as a version that matches no current state.
std::atomic<uint64_t> g_MessageReceiversVersion{1};

// Relaxed order makes the increment atomic but orders no other memory, so the counter alone does
// not publish table changes to another thread.
void InvalidateMessageReceivers()
{
    g_MessageReceiversVersion.fetch_add(1, std::memory_order_relaxed);
}

MessageHandler& GetMessageHandler()
{
    // Never destroyed: its tables go back at Cleanup, and no destructor runs
    // at exit after the memory manager is gone.
    alignas(MessageHandler) static char storage[sizeof(MessageHandler)];
    static MessageHandler* handler = new (storage) MessageHandler();
    return *handler;
}

// A message's index is its position in the map's iteration order, and the same index is written
// back into the listed records. A record whose name is not in the map gets -1, which
// RegisterMessageCallback ignores.
void MessageHandler::Initialize(const TypeRecord* rootType)
{
    m_RootType = rootType;
    MessageMap map = BuildMessageMap(false);
    m_Messages.clear();
    m_Messages.reserve(map.size());
    int n = 0;
    for (const auto& entry : map)
    {
        const MessageRecord& r = entry.second;
        m_Messages.push_back(MessageEntry{r.name, r.scriptParameterType, n, r.parameterType, r.options});
        ++n;
    }
    MessageList* list = MessageList::Get();
    if (list == nullptr)
        return;
    for (MessageList::Node* node = list->First(); node != list->End(); node = node->next)
        node->record->messageId = FindMessageIndex(node->record->name);
}

// Binary search over the half-open range [lo, hi). With 5 entries and the last one wanted, mid is
// 2, then lo becomes 3 and mid is 4. An empty table or an unknown name gives -1; the name must not
// be null.
int MessageHandler::FindMessageIndex(const char* name) const
{
    // The entries are in byte order of their names.
    size_t lo = 0, hi = m_Messages.size();
    while (lo < hi)
    {
        size_t mid = (lo + hi) / 2;
        int c = std::strcmp(m_Messages[mid].name, name);
        if (c == 0)
            return int(mid);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// Grows the table to cover both the given class and the root type's whole index range. Entries are
// allocated one by one, so references to a ClassEntry survive later growth of the pointer array.
void MessageHandler::EnsureClassEntries(uint32_t classIndex)
{
    uint32_t highest = classIndex;
    if (m_RootType != nullptr && m_RootType->typeIndexCount != 0)
    {
        // The last index of the range: a root at 0 with a count of 200 gives 199. The test for a
        // zero count above keeps the subtraction from stepping below the root's own index.
        uint32_t rootHighest = m_RootType->typeIndex + m_RootType->typeIndexCount - 1;
        if (rootHighest > highest)
            highest = rootHighest;
    }
    while (m_Classes.size() <= highest)
    {
        ClassEntry* e = NewWithLabel<ClassEntry>(kMemPermanent);
        m_Classes.push_back(e);
    }
}

// Registering the same class and message again replaces the earlier handler. A null parameter type
// means ResolveCallbacks makes no type check for this handler.
void MessageHandler::RegisterMessageCallback(const TypeRecord* classType, const MessageRecord& message,
                                             MessageHandlerFunction handler, const TypeRecord* parameterType)
{
    if (classType == nullptr || classType->typeIndex == kUndefinedTypeIndex || message.messageId < 0)
        return;
    EnsureClassEntries(classType->typeIndex);
    ClassEntry& e = *m_Classes[classType->typeIndex];
    // Message id 7 needs 8 slots; the skipped ones stay null, meaning no handler. Both arrays grow
    // together because they share one index.
    size_t need = size_t(message.messageId) + 1;
    if (e.handlers.size() < need)
    {
        e.handlers.resize_initialized(need, nullptr);
        e.parameterTypes.resize_initialized(need, nullptr);
    }
    e.handlers[message.messageId] = handler;
    e.parameterTypes[message.messageId] = parameterType;
    UpdateReceivers(classType->typeIndex);
}

// A class has one fallback, and a later call replaces it together with its check. ResolveCallbacks
// counts it only for messages with kSendToScripts that have no handler in the class.
void MessageHandler::RegisterFallback(const TypeRecord* classType, MessageHandlerFunction fallback,
                                      MessageFallbackCheck check)
{
    if (classType == nullptr || classType->typeIndex == kUndefinedTypeIndex)
        return;
    EnsureClassEntries(classType->typeIndex);
    ClassEntry& e = *m_Classes[classType->typeIndex];
    e.fallback = fallback;
    e.fallbackCheck = check;
    UpdateReceivers(classType->typeIndex);
}

MessageHandlerFunction MessageHandler::ResolvedReceiver(uint32_t classIndex, uint32_t messageIndex) const
{
    // The bit decides first: a handler refused for its parameter type is still stored in the
    // entry, yet must not reach the receiver table.
    if (!HasMessageCallback(classIndex, int(messageIndex)))
        return nullptr;
    const ClassEntry& e = *m_Classes[classIndex];
    if (messageIndex < e.handlers.size() && e.handlers[messageIndex] != nullptr)
        return e.handlers[messageIndex];
    return e.fallback;
}

void MessageHandler::UpdateReceivers(uint32_t classIndex)
{
    InvalidateMessageReceivers();
    // Only a registration after ResolveCallbacks needs this: the bits stay,
    // the function HandleMessage would pick may change.
    if (m_Receivers == nullptr || classIndex >= m_ClassCount)
        return;
    // Only this class's column is refreshed; derived classes keep what they inherited earlier.
    for (uint32_t j = 0; j < m_MessageCount; ++j)
        m_Receivers[classIndex + size_t(m_ClassCount) * j] = ResolvedReceiver(classIndex, j);
}

void MessageHandler::ResolveCallbacks()
{
    // Passing 0 lets the root's range set the size, so classes without any registration also get
    // an entry to inherit into.
    if (m_RootType != nullptr)
        EnsureClassEntries(0);
    uint32_t classCount = uint32_t(m_Classes.size());

    // Own handlers first, then each base's, nearest base first. The bases'
    // own registrations are read from a snapshot taken before inheriting.
    dynamic_array<size_t> ownCounts(kMemTempAlloc);
    for (uint32_t i = 0; i < classCount; ++i)
        ownCounts.push_back(m_Classes[i]->handlers.size());
    dynamic_array<MessageHandlerFunction> ownFallback(kMemTempAlloc);
    dynamic_array<MessageFallbackCheck> ownCheck(kMemTempAlloc);
    for (uint32_t i = 0; i < classCount; ++i)
    {
        ownFallback.push_back(m_Classes[i]->fallback);
        ownCheck.push_back(m_Classes[i]->fallbackCheck);
    }
    for (uint32_t i = 0; i < classCount; ++i)
    {
        const TypeRecord* record = GetTypeRecordByTypeIndex(i);
        if (record == nullptr)
            continue;
        ClassEntry& e = *m_Classes[i];
        // A fallback of the class's own blocks inheritance of any other.
        bool fallbackFound = ownFallback[i] != nullptr;
        for (const TypeRecord* base = record->baseType; base != nullptr; base = base->baseType)
        {
            uint32_t b = base->typeIndex;
            if (b >= classCount)
                continue;
            const ClassEntry& be = *m_Classes[b];
            size_t baseOwn = ownCounts[b];
            // Slots below the count may already hold handlers this base inherited in an earlier
            // turn. The outcome is the same, since those come from the nearest of its own bases,
            // which this walk visits next.
            for (size_t m = 0; m < baseOwn && m < be.handlers.size(); ++m)
            {
                if (be.handlers[m] == nullptr)
                    continue;
                if (e.handlers.size() <= m)
                {
                    e.handlers.resize_initialized(m + 1, nullptr);
                    e.parameterTypes.resize_initialized(m + 1, nullptr);
                }
                if (e.handlers[m] == nullptr)
                {
                    // Handler and parameter type are copied as a pair, because the type check
                    // below compares the type that belongs to this very handler.
                    e.handlers[m] = be.handlers[m];
                    e.parameterTypes[m] = be.parameterTypes[m];
                }
            }
            if (!fallbackFound && ownFallback[b] != nullptr)
            {
                // The check must come from the same class as the fallback it guards.
                e.fallback = ownFallback[b];
                e.fallbackCheck = ownCheck[b];
                fallbackFound = true;
            }
        }
    }

    m_ClassCount = classCount;
    m_MessageCount = uint32_t(m_Messages.size());
    size_t bits = size_t(m_ClassCount) * m_MessageCount;
    // Rounds up to whole words: 33 bits take 2 words, 0 bits take none. The allocation below still
    // asks for at least one word.
    size_t words = (bits + 31) / 32;
    if (m_Bits != nullptr)
        FreeWithLabel(m_Bits, kMemPermanent);
    m_Bits = static_cast<uint32_t*>(
        AllocateAligned((words == 0 ? 1 : words) * sizeof(uint32_t), 16, kMemPermanent, kAllocateOptionNone, "",
                        __LINE__));
    std::memset(m_Bits, 0, (words == 0 ? 1 : words) * sizeof(uint32_t));
    m_BitWords = words;

    for (uint32_t j = 0; j < m_MessageCount; ++j)
    {
        const MessageEntry& msg = m_Messages[j];
        for (uint32_t i = 0; i < m_ClassCount; ++i)
        {
            const ClassEntry& e = *m_Classes[i];
            bool handles = false;
            if (j < e.handlers.size() && e.handlers[j] != nullptr)
            {
                handles = true;
                const TypeRecord* expected = e.parameterTypes[j];
                // A mismatch leaves the bit clear even when the class has a fallback, because the
                // fallback branch is tried only when there is no handler.
                if (expected != nullptr && expected != msg.parameterType)
                {
                    char buffer[4096];
                    snprintf(buffer, sizeof(buffer),
                             "The message: %s in the class with type index: %d uses a parameter type that is "
                             "different from the message's parameter type: %s != %s.",
                             msg.name, int(i), expected->className,
                             msg.parameterType != nullptr ? msg.parameterType->className : "null");
                    WriteLogMessage(buffer, 0, "", 0, kLogError);
                    handles = false;
                }
            }
            else if (e.fallback != nullptr && (msg.options & kSendToScripts) != 0)
                handles = true;
            if (handles)
            {
                // With 300 classes, class 5 and message 2 give bit 605, which is word 18, bit 29.
                size_t bit = size_t(i) + size_t(m_ClassCount) * j;
                m_Bits[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }

    InvalidateMessageReceivers();
    if (m_Receivers != nullptr)
        FreeWithLabel(m_Receivers, kMemPermanent);
    m_Receivers = nullptr;
    if (bits != 0)
    {
        m_Receivers = static_cast<MessageHandlerFunction*>(AllocateAligned(
            bits * sizeof(MessageHandlerFunction), 16, kMemPermanent, kAllocateOptionNone, "", __LINE__));
        // Must follow the bit pass, since ResolvedReceiver consults the bits. Class varies
        // fastest, so each message's functions lie side by side as one row.
        for (uint32_t j = 0; j < m_MessageCount; ++j)
            for (uint32_t i = 0; i < m_ClassCount; ++i)
                m_Receivers[i + size_t(m_ClassCount) * j] = ResolvedReceiver(i, j);
    }
}

// The caller must pass a class index inside the table and have checked that the class handles the
// message; neither the index nor the bits are tested here.
void MessageHandler::HandleMessage(Object* receiver, uint32_t classIndex, int messageIndex, MessageData& data) const
{
    const ClassEntry& e = *m_Classes[classIndex];
    MessageHandlerFunction f = nullptr;
    if (size_t(messageIndex) < e.handlers.size())
        f = e.handlers[messageIndex];
    if (f == nullptr)
        f = e.fallback;
    if (f != nullptr)
        f(receiver, messageIndex, data);
}

MessageBatchFunction MessageHandler::FindBatchForm(MessageHandlerFunction handler) const
{
    for (const BatchForm& b : m_BatchForms)
        if (b.handler == handler)
            return b.batch;
    return nullptr;
}

// Registering a null batch for a known handler withdraws its batch form, as FindBatchForm then
// answers null.
void MessageHandler::RegisterBatchForm(MessageHandlerFunction handler, MessageBatchFunction batch)
{
    if (handler == nullptr)
        return;
    // Senders keep what they looked up.
    InvalidateMessageReceivers();
    for (BatchForm& b : m_BatchForms)
        if (b.handler == handler)
        {
            b.batch = batch;
            return;
        }
    m_BatchForms.push_back(BatchForm{handler, batch});
}

// After ResolveCallbacks this is also true for inherited handlers, which by then sit in the
// class's own entry. Only a fallback does not count.
bool MessageHandler::HasOwnHandler(uint32_t classIndex, int messageIndex) const
{
    if (classIndex >= m_Classes.size())
        return false;
    const ClassEntry& e = *m_Classes[classIndex];
    return size_t(messageIndex) < e.handlers.size() && e.handlers[messageIndex] != nullptr;
}

bool MessageHandler::WillFallbackHandle(Object* receiver, uint32_t classIndex, int messageIndex) const
{
    if (classIndex >= m_Classes.size())
        return false;
    const ClassEntry& e = *m_Classes[classIndex];
    if (e.fallback == nullptr)
        return false;
    if (e.fallbackCheck == nullptr)
        return true;
    // The check sees default-constructed data, so its answer can rest only on the receiver and the
    // message index.
    MessageData empty;
    return e.fallbackCheck(receiver, messageIndex, empty);
}

void MessageHandler::Cleanup()
{
    m_RootType = nullptr;
    if (m_Bits != nullptr)
        FreeWithLabel(m_Bits, kMemPermanent);
    m_Bits = nullptr;
    m_BitWords = 0;
    InvalidateMessageReceivers();
    if (m_Receivers != nullptr)
        FreeWithLabel(m_Receivers, kMemPermanent);
    m_Receivers = nullptr;
    // The entries are separate allocations and have to go before the array that points to them.
    for (ClassEntry* e : m_Classes)
        DeleteObjectWithLabel(e, kMemPermanent);
    m_Classes.FreeData();
    m_ClassCount = 0;
    m_MessageCount = 0;
    m_Messages.FreeData();
    m_BatchForms.FreeData();
}

// The component must not be null. Without a row, with a class index beyond the resolved tables, or
// with an empty slot, the message is dropped silently.
void SendMessageToComponent(Object* component, const MessageRecord& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    uint32_t typeIndex = component->GetRuntimeTypeIndex();
    if (const MessageHandlerFunction* row = handler.GetReceiverRow(message.messageId))
        if (typeIndex < handler.GetClassCount())
            if (MessageHandlerFunction f = row[typeIndex])
                f(component, message.messageId, data);
}

void UserList::SendMessage(const MessageRecord& message)
{
    ForEachOwner([&](Object* owner) {
        if (owner == nullptr)
            return;
        // Fresh data for each owner keeps one handler's changes from reaching the next.
        MessageData data;
        SendMessageToComponent(owner, message, data);
    });
}
