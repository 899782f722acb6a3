/*
 * Routes decoded messages to the handler registered for their type id and passes connection events
 * on to their subscribers. Two maps must stay in step: handlers holds the entry per type, and
 * responseTypes is the reverse index from a request type to the types answering it. Register fills
 * both and Unregister clears both, while Dispatch creates, reads, shows and handles one message.
 */
#include "game/network/messages/MessageDispatcher.h"

#include <algorithm>
#include <cstdio>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelLog.h"

namespace zz::game {

bool MessageDispatcher::Register(uint32_t typeId, CreateMessage creator, MessageHandler handler,
                                 std::span<const uint32_t> requestTypes) {
    // Checked before anything is touched, so a refused duplicate leaves both maps as they were.
    if (handlers.count(typeId) != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", typeId);
        LogKernelWarning(WidenAscii("MessageDispatcher: message type ") + WidenAscii(hex) + u" is already registered");
        return false;
    }
    HandlerEntry entry;
    entry.create = creator;
    entry.handler = std::move(handler);
    for (uint32_t request : requestTypes) {
        entry.requestTypes.insert(request);
        responseTypes[request].push_back(typeId);
    }
    handlers.emplace(typeId, std::move(entry));
    return true;
}

void MessageDispatcher::Unregister(uint32_t typeId) {
    auto it = handlers.find(typeId);
    if (it == handlers.end()) return;
    // A type registered again later must not answer twice.
    for (uint32_t request : it->second.requestTypes) {
        auto list = responseTypes.find(request);
        if (list == responseTypes.end()) continue;
        auto& ids = list->second;
        ids.erase(std::remove(ids.begin(), ids.end(), typeId), ids.end());
        // An emptied list is dropped so that GetResponseTypes answers null and not a pointer to an
        // empty vector.
        if (ids.empty()) responseTypes.erase(list);
    }
    handlers.erase(it);
}

// The pointer refers into the map, so it must not be kept across an Unregister that may erase the
// list.
const std::vector<uint32_t>* MessageDispatcher::GetResponseTypes(const NetMessage& message) const {
    auto it = responseTypes.find(message.GetTypeId());
    return it == responseTypes.end() ? nullptr : &it->second;
}

bool MessageDispatcher::Dispatch(uint32_t typeId, Stream& payload) {
    auto it = handlers.find(typeId);
    if (it == handlers.end() || !it->second.create) return false;
    std::unique_ptr<NetMessage> message = it->second.create();
    // Copied: a handler may register or unregister types.
    MessageHandler handler = it->second.handler;
    GameBinaryReader reader(payload, false);
    if (!message || !message->Read(reader)) return false;
    if (onMessage) onMessage(*message);
    // The handler's answer is ignored here: true means the message was read. DispatchLocal returns
    // that answer instead and skips the observer.
    if (handler) handler(*message);
    return true;
}

bool MessageDispatcher::DispatchLocal(NetMessage& message) {
    auto it = handlers.find(message.GetTypeId());
    if (it == handlers.end() || !it->second.handler) return false;
    MessageHandler handler = it->second.handler;
    return handler(message);
}

void MessageDispatcher::AddClosedHandler(ConnectionHandler handler) {
    if (handler) onClosed.push_back(std::move(handler));
}

void MessageDispatcher::RaiseConnected() {
    if (onConnected) onConnected();
}
void MessageDispatcher::RaiseReconnected() {
    if (onReconnected) onReconnected();
}
void MessageDispatcher::RaiseError(int32_t code, TextView text) {
    if (onError) onError(code, text);
}
void MessageDispatcher::RaiseClosed() {
    // Iterates over a copy, so a subscriber that calls AddClosedHandler cannot invalidate the
    // loop; the addition first runs at the next close.
    std::vector<ConnectionHandler> subscribers = onClosed;
    for (auto& h : subscribers) h();
}

} // namespace zz::game
