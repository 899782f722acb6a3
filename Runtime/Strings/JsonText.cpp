/*
 * Builds the literal by appending to the caller's string, one byte at a time.
 */
#include "Runtime/Strings/JsonText.h"

#include <cstdio>

void AppendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the test for
    // control characters.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
            else
                out += char(c);
        }
    }
    out += '"';
}
