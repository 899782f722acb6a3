#pragma once
// The registry of received message types (a creator and a handler per type
// id, and per request type the types that answer it) and the carrier of the
// connection's events. Main thread only: the socket client dispatches from
// its per-frame poll.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/network/messages/NetMessage.h"

namespace zz::game {

class Stream;

using MessageHandler = std::function<bool(NetMessage&)>;
using ErrorHandler = std::function<void(int32_t code, TextView text)>;
using ConnectionHandler = std::function<void()>;
using MessageObserver = std::function<void(NetMessage&)>;

struct HandlerEntry {
    CreateMessage create = nullptr;
    MessageHandler handler;
    // The request types this type answers.
    std::set<uint32_t> requestTypes;
};

class MessageDispatcher {
public:
    MessageDispatcher() = default;

    // False, with a warning, when the type id is registered already (the
    // first entry stays). The type joins the response list of each request.
    bool Register(uint32_t typeId, CreateMessage creator, MessageHandler handler,
                  std::span<const uint32_t> requestTypes = {});
    bool Register(uint32_t typeId, CreateMessage creator, MessageHandler handler,
                  std::initializer_list<uint32_t> requestTypes) {
        return Register(typeId, creator, std::move(handler), std::span<const uint32_t>(requestTypes.begin(), requestTypes.size()));
    }
    // Removes the entry and its place in the response lists.
    void Unregister(uint32_t typeId);
    bool IsRegistered(uint32_t typeId) const { return handlers.count(typeId) != 0; }

    // The types registered as answering the message's type; null when none.
    const std::vector<uint32_t>* GetResponseTypes(const NetMessage& message) const;

    // One received frame: false (the frame dropped, silently) for an unknown
    // type or a read that answers false; else the observer, then the
    // handler, and true. Errors of the read (a cut or oversized payload) and
    // of the handler propagate to the socket client, which logs them.
    bool Dispatch(uint32_t typeId, Stream& payload);
    // The registered handler's answer on a message the game holds; false
    // without one.
    bool DispatchLocal(NetMessage& message);

    void AddClosedHandler(ConnectionHandler handler);
    void RaiseConnected();
    void RaiseReconnected();
    void RaiseError(int32_t code, TextView text);
    void RaiseClosed();

    void set_onConnected(ConnectionHandler h) { onConnected = std::move(h); }
    void set_onReconnected(ConnectionHandler h) { onReconnected = std::move(h); }
    void set_onError(ErrorHandler h) { onError = std::move(h); }
    void set_onMessage(MessageObserver h) { onMessage = std::move(h); }
    void set_settingA(int32_t value) { settingA = value; }
    int32_t get_settingA() const { return settingA; }

private:
    std::unordered_map<uint32_t, HandlerEntry> handlers;
    std::unordered_map<uint32_t, std::vector<uint32_t>> responseTypes;
    ConnectionHandler onConnected;
    ConnectionHandler onReconnected;
    ErrorHandler onError;
    std::vector<ConnectionHandler> onClosed;
    MessageObserver onMessage;
    int32_t settingA = 0;
};

} // namespace zz::game
