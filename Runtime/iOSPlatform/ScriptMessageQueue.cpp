#include "Runtime/iOSPlatform/ScriptMessageQueue.h"

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Scenes/GameObjectFind.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "platform/crypto/Digest.h"

namespace
{
struct ScriptMessage
{
    std::string objectName;
    std::string methodName;
    std::string text;
};

// Recursive: a delivered message may queue another from the main thread
// while the drain holds the lock.
struct ScriptMessageQueueState
{
    std::recursive_mutex lock;
    std::vector<ScriptMessage> messages;
};

// Created on first use and never destroyed: plug-in threads may still queue
// while the process ends.
ScriptMessageQueueState& Queue()
{
    static ScriptMessageQueueState* queue = new ScriptMessageQueueState();
    return *queue;
}

SendScriptMessageFunction g_Send = nullptr;
} // namespace

extern "C" void QueueScriptMessage(const char* objectName, const char* methodName, const char* text)
{
    ScriptMessage message{objectName != nullptr ? objectName : "", methodName != nullptr ? methodName : "",
                          text != nullptr ? text : ""};
    ScriptMessageQueueState& q = Queue();
    std::lock_guard<std::recursive_mutex> guard(q.lock);
    q.messages.push_back(std::move(message));
}

void DispatchScriptMessages()
{
    ScriptMessageQueueState& q = Queue();
    std::lock_guard<std::recursive_mutex> guard(q.lock);
    // By index, reading the length again after each delivery: a delivery may
    // append (and so move the array).
    for (size_t i = 0; i < q.messages.size(); i++)
    {
        const std::string objectName = q.messages[i].objectName;
        const std::string methodName = q.messages[i].methodName;
        const std::string text = q.messages[i].text;
        GameObject* target = FindGameObjectByPath(objectName.c_str());
        if (target == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", objectName.c_str());
            continue;
        }
        const bool received = g_Send != nullptr && g_Send(*target, methodName.c_str(), text.c_str());
        if (!received)
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName.c_str(),
                         methodName.c_str());
    }
    q.messages.clear();
}

void SetSendScriptMessageFunction(SendScriptMessageFunction send)
{
    g_Send = send;
}

void InstallScriptMessageHook()
{
    GetPlayerFrameServices().deliverPluginMessages = &DispatchScriptMessages;
    // The scripting bridge's delivery to the object's script components.
    SetSendScriptMessageFunction(&SendScriptMessage);
}

void RemoveScriptMessageHook()
{
    if (GetPlayerFrameServices().deliverPluginMessages == &DispatchScriptMessages)
        GetPlayerFrameServices().deliverPluginMessages = nullptr;
    if (g_Send == &SendScriptMessage)
        g_Send = nullptr;
}

void MD5Digest(const void* bytes, size_t length, uint8_t digest[16])
{
    ComputeMd5(bytes, length, digest);
}
