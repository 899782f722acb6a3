#pragma once

// Messages from native code to scripts: plug-ins and SDK glue name a game
// object, a method and a text argument from any thread; the player delivers
// them on the main thread once per frame, after the renderers' update and
// before the frame's jobs and rendering.

#include <cstddef>
#include <cstdint>

class GameObject;

extern "C" {
// Copies the three zero-terminated UTF-8 strings and appends them to the
// queue. Any thread.
void QueueScriptMessage(const char* objectName, const char* methodName, const char* text);
}

// The drain: every record in order, including those queued by the
// deliveries themselves, then the queue is emptied. Main thread.
void DispatchScriptMessages();

// Delivery to the object's script components (the scripting bridge fills
// it); true when at least one component had the method and received it.
// Without it nothing has a receiver.
typedef bool (*SendScriptMessageFunction)(GameObject& target, const char* methodName, const char* text);
void SetSendScriptMessageFunction(SendScriptMessageFunction send);

// Puts the drain into the player loop's plug-in message slot.
void InstallScriptMessageHook();
void RemoveScriptMessageHook();

// Standard MD5 (the hardware report's form hash).
void MD5Digest(const void* bytes, size_t length, uint8_t digest[16]);
