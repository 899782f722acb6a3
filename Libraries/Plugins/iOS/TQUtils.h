#pragma once

// What every plug-in leans on: answering scripts through the engine's
// message queue, string hand-over in both directions, main-thread hops,
// compact JSON of a dictionary, and logging to the system log.

#include <functional>
#include <memory>
#include <string>

#include "platform/ios/HostObjects.h"

class TQUtils
{
public:
    // Queues (object name, method name, message) for delivery on the main
    // thread. Any thread; messages from one thread arrive in their order.
    static void sendMessage_to_withMethod(const std::string& message, const std::string& objectName,
                                          const std::string& methodName);
    // Null gives the empty string.
    static std::string createNSString(const char* utf8);
    // At once on the main thread, else queued on the main queue.
    static void runOnMainThread(std::function<void()> block);
    // Compact JSON (strings, numbers, Booleans, nested dictionaries and arrays);
    // a value that cannot be written gives the empty text.
    static std::string jsonFromDictionary(const std::shared_ptr<NSDictionary>& dictionary);
    // Serialisation with its error: false and a description when a value
    // has no JSON form.
    static bool TryJsonFromDictionary(const std::shared_ptr<NSDictionary>& dictionary, std::string& out,
                                      std::string& error);
    // The hand-over copy: a malloc'd UTF-8 copy with its terminating zero; null for none.
    static char* makeStringCopy(const std::string* text);
    static char* makeStringCopy(const std::string& text) { return makeStringCopy(&text); }
    // Formats and writes to the system log at notice level ("%s"); the first
    // call adds standard error as an output, once per process. Any thread.
    static void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // How many times the log set-up ran (at most once).
    static int LogSetupCount();
};
