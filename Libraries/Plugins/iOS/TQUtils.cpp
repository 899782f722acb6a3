/*
 * Shared helpers that carry text between native code and scripts, write dictionaries as JSON, move
 * work to the main thread and log. JSON is built by one recursive writer that appends to a single
 * string and stops at the first value it cannot express; the public wrappers then discard the
 * partial text. The one piece of shared state is the log set-up, which runs once.
 */
#include "Libraries/Plugins/iOS/TQUtils.h"

#include <syslog.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "platform/ios/HostApplication.h"
#include "platform/threads/PlatformThread.h"

namespace
{
std::once_flag g_LogOnce;
std::atomic<int> g_LogSetups{0};

void AppendJsonString(std::string& out, const std::string& s)
{
    out.push_back('"');
    for (unsigned char c : s)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20)
            {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
            else
                out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

bool AppendJson(std::string& out, const id& value, std::string& error, int depth)
{
    // Bounds the recursion, so a container that holds itself ends in an error instead of
    // exhausting the stack. The outermost dictionary has depth 0, and 256 is the last depth
    // accepted.
    if (depth > 256)
    {
        error = "nesting too deep";
        return false;
    }
    if (auto s = std::dynamic_pointer_cast<NSString>(value))
        AppendJsonString(out, s->str());
    else if (auto n = std::dynamic_pointer_cast<NSNumber>(value))
    {
        // Type code 'c' is taken as a Boolean, so a number stored as a char is also written as
        // true or false.
        if (n->objCType()[0] == 'c')
            out += n->longLongValue() != 0 ? "true" : "false";
        else if (n->IsFloating())
        {
            double d = n->doubleValue();
            // NaN differs from itself, and infinity minus infinity is NaN, so the two tests catch
            // both; JSON has no form for either.
            if (d != d || d - d != 0)
            {
                error = "Invalid number value (NaN or infinity) in JSON write";
                return false;
            }
            char buf[40];
            // Seventeen significant digits let a double be read back exactly, at the price of
            // longer text: 0.1 is written as 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            out += buf;
        }
        else
            out += std::to_string(n->longLongValue());
    }
    else if (std::dynamic_pointer_cast<NSNull>(value))
        out += "null";
    else if (auto a = std::dynamic_pointer_cast<NSArray>(value))
    {
        out.push_back('[');
        for (size_t i = 0; i < a->count(); ++i)
        {
            if (i > 0)
                out.push_back(',');
            if (!AppendJson(out, a->objectAtIndex(i), error, depth + 1))
                return false;
        }
        out.push_back(']');
    }
    else if (auto d = std::dynamic_pointer_cast<NSDictionary>(value))
    {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, item] : d->entries())
        {
            if (!first)
                out.push_back(',');
            first = false;
            AppendJsonString(out, key);
            out.push_back(':');
            if (!AppendJson(out, item, error, depth + 1))
                return false;
        }
        out.push_back('}');
    }
    else
    {
        // A null pointer fails all the casts above and ends here as "nil"; an NSNull object is
        // written as null instead.
        error = std::string("Invalid type in JSON write (") + (value ? value->ClassName() : "nil") + ")";
        return false;
    }
    return true;
}
} // namespace

void TQUtils::sendMessage_to_withMethod(const std::string& message, const std::string& objectName,
                                        const std::string& methodName)
{
    // The queue takes object, method, message, while this method takes the message first.
    QueueScriptMessage(objectName.c_str(), methodName.c_str(), message.c_str());
}

std::string TQUtils::createNSString(const char* utf8) { return utf8 != nullptr ? std::string(utf8) : std::string(); }

void TQUtils::runOnMainThread(std::function<void()> block)
{
    // On the main thread the block has finished when this returns; elsewhere it runs later, so
    // what it captures must still be valid then.
    if (PlatformCurrentThreadIsMain())
        block();
    else
        dispatch_async_main(std::move(block));
}

bool TQUtils::TryJsonFromDictionary(const std::shared_ptr<NSDictionary>& dictionary, std::string& out,
                                    std::string& error)
{
    out.clear();
    error.clear();
    if (!AppendJson(out, dictionary, error, 0))
    {
        out.clear();
        return false;
    }
    return true;
}

std::string TQUtils::jsonFromDictionary(const std::shared_ptr<NSDictionary>& dictionary)
{
    std::string out, error;
    TryJsonFromDictionary(dictionary, out, error);
    return out;
}

char* TQUtils::makeStringCopy(const std::string* text)
{
    if (text == nullptr)
        return nullptr;
    // The extra byte holds the terminating zero, which the copy below takes along from c_str().
    char* copy = static_cast<char*>(std::malloc(text->size() + 1));
    std::memcpy(copy, text->c_str(), text->size() + 1);
    return copy;
}

void TQUtils::logInfo(const char* format, ...)
{
    std::call_once(g_LogOnce, [] {
        openlog(nullptr, LOG_PERROR, LOG_USER);
        g_LogSetups.fetch_add(1);
    });
    // vsnprintf cuts longer messages to 4095 characters plus the terminator.
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished line is passed as an argument, not as the format, so percent signs in a URL or
    // path are not interpreted again.
    syslog(LOG_NOTICE, "%s", line);
}

int TQUtils::LogSetupCount() { return g_LogSetups.load(); }
