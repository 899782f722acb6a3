// The engine JSON reader: recursive descent over UTF-16 units with a
// one-token look-ahead, lenient in fixed ways (optional separators, extra
// commas skipped, text after the first value ignored, the unit that opens a
// member name unchecked).

#include <string>
#include <vector>

#include "engine-api/EngineJson.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Turns UTF-16 text into boxed booleans and numbers, strings, JsonObject and JsonArray values.
// TryParse copies the text and makes one Reader for it; Value peeks at the next token and hands
// over to the method for that kind, and Object and Array call Value again for what they hold. The
// methods share m_Index, the next unread unit, and a success flag passed by reference; once it is
// false the callers return without reading on. Peeking leaves m_Index in place because String and
// Number must start at the first unit of their own text.
enum Token : int32_t
{
    kNone = 0,
    kCurlyOpen = 1,
    kCurlyClose = 2,
    kSquaredOpen = 3,
    kSquaredClose = 4,
    kColon = 5,
    kComma = 6,
    kString = 7,
    kNumber = 8,
    kTrue = 9,
    kFalse = 10,
    kNull = 11,
};

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Tests single units, not their order, so a run such as 1-2 is cut out whole and left to the parse
// calls in Number to judge.
bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

class Reader
{
public:
    Reader(const char16_t* json, int32_t length) : m_Json(json), m_Length(length) { m_Text.reserve(2000); }

    // Depth counts the containers already open: the outermost one gets 1, the 1000th still reads
    // and the 1001st fails. A null result with success still true is the JSON null, so callers
    // must test success and not the result.
    script::Object* Value(bool& success, int depth)
    {
        switch (LookAhead())
        {
        case kString:
            return String(success);
        case kNumber:
            return Number(success);
        case kCurlyOpen:
            return Object(success, depth + 1);
        case kSquaredOpen:
            return Array(success, depth + 1);
        case kTrue:
        {
            NextToken();
            bool v = true;
            return script::Box(script::detail::CorlibPrimitive(script::kTypeBoolean), &v);
        }
        case kFalse:
        {
            NextToken();
            bool v = false;
            return script::Box(script::detail::CorlibPrimitive(script::kTypeBoolean), &v);
        }
        case kNull:
            NextToken();
            return nullptr;
        // A closing bracket, comma or colon cannot start a value, so {"a":} ends here, as do empty
        // text and unknown units.
        default:
            success = false;
            return nullptr;
        }
    }

private:
    void SkipWhiteSpace()
    {
        while (m_Index < m_Length && IsWhiteSpace(m_Json[m_Index]))
            ++m_Index;
    }

    // Does no bounds check of its own: the caller must make sure that count units remain from this
    // position.
    bool Matches(int32_t at, const char16_t* word, int32_t count) const
    {
        for (int32_t i = 0; i < count; ++i)
            if (m_Json[at + i] != word[i])
                return false;
        return true;
    }

    // Consumes a keyword whole, but only the first unit of a string or number. kNone stands for
    // both the end of the text and an unknown unit, and both make the containers fail.
    int32_t NextToken()
    {
        SkipWhiteSpace();
        if (m_Index == m_Length)
            return kNone;
        char16_t c = m_Json[m_Index++];
        switch (c)
        {
        case u'{': return kCurlyOpen;
        case u'}': return kCurlyClose;
        case u'[': return kSquaredOpen;
        case u']': return kSquaredClose;
        case u',': return kComma;
        case u'"': return kString;
        case u':': return kColon;
        default: break;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return kNumber;
        // Steps back so that the keywords are compared from their first letter, and so that an
        // unknown unit stays unread.
        --m_Index;
        int32_t remaining = m_Length - m_Index;
        // What follows a keyword is not looked at, so [truefalse] reads as two items.
        if (remaining >= 5 && Matches(m_Index, u"false", 5))
        {
            m_Index += 5;
            return kFalse;
        }
        if (remaining >= 4 && Matches(m_Index, u"true", 4))
        {
            m_Index += 4;
            return kTrue;
        }
        if (remaining >= 4 && Matches(m_Index, u"null", 4))
        {
            m_Index += 4;
            return kNull;
        }
        return kNone;
    }

    int32_t LookAhead()
    {
        int32_t saved = m_Index;
        int32_t token = NextToken();
        m_Index = saved;
        return token;
    }

    script::Object* Object(bool& success, int depth)
    {
        if (depth > kMaxJsonDepth)
        {
            success = false;
            return nullptr;
        }
        JsonObject* object = JsonObject::New();
        // Consumes the opening brace, which Value has only peeked at.
        NextToken();
        for (;;)
        {
            switch (LookAhead())
            {
            case kNone:
                success = false;
                return nullptr;
            // Commas are skipped wherever a member could start, so {,,} is an empty object and
            // {"a":1 "b":2} reads both members.
            case kComma:
                NextToken();
                continue;
            case kCurlyClose:
                NextToken();
                return object;
            default:
                break;
            }
            // Tokens other than a string get here too: in {1a":2} the 1 is skipped as if it were
            // the quote, and the name is a.
            auto* name = static_cast<script::String*>(String(success));
            if (!success)
                return nullptr;
            if (NextToken() != kColon)
            {
                success = false;
                return nullptr;
            }
            // Depth goes on unchanged because Value adds the one for a nested container.
            script::Object* value = Value(success, depth);
            if (!success)
                return nullptr;
            object->set_Item(name, value);  // the last of a repeated name wins
        }
    }

    // Follows the same loop as Object without the names: [1 2,,3] gives three items.
    script::Object* Array(bool& success, int depth)
    {
        if (depth > kMaxJsonDepth)
        {
            success = false;
            return nullptr;
        }
        JsonArray* array = JsonArray::New();
        NextToken();
        for (;;)
        {
            switch (LookAhead())
            {
            case kNone:
                success = false;
                return nullptr;
            case kComma:
                NextToken();
                continue;
            case kSquaredClose:
                NextToken();
                return array;
            default:
                break;
            }
            // A stray closing brace or colon also arrives here and is turned down by Value.
            script::Object* value = Value(success, depth);
            if (!success)
                return nullptr;
            array->Add(value);
        }
    }

    // Four hexadecimal units at the position, white space around them allowed.
    bool Hex4(int32_t at, uint32_t& value) const { return script::ParseHexUInt32(m_Json + at, 4, &value); }

    // Expects at least one unit after the white space, which the callers' look-ahead has
    // established. Text that ends before the closing quote leaves the loop and fails at the
    // bottom.
    script::Object* String(bool& success)
    {
        // One builder per reader, 2000 units to start with: strings do not
        // nest, so each read starts it empty instead of allocating anew.
        std::u16string& text = m_Text;
        text.clear();
        SkipWhiteSpace();
        ++m_Index;  // the opening quote, unchecked
        while (m_Index < m_Length)
        {
            // A run of plain units goes in at once.
            int32_t plain = m_Index;
            // Only a quote or a backslash ends the run, so raw line breaks and other control
            // characters are kept as they are.
            while (plain < m_Length && m_Json[plain] != u'"' && m_Json[plain] != u'\\')
                ++plain;
            text.append(m_Json + m_Index, static_cast<size_t>(plain - m_Index));
            m_Index = plain;
            if (m_Index == m_Length)
                break;
            char16_t c = m_Json[m_Index++];
            if (c == u'"')
                return script::StringNewUTF16(text.data(), static_cast<int32_t>(text.size()));
            if (m_Index == m_Length)
                break;
            c = m_Json[m_Index++];
            switch (c)
            {
            case u'"': text.push_back(u'"'); break;
            case u'\\': text.push_back(u'\\'); break;
            case u'/': text.push_back(u'/'); break;
            case u'b': text.push_back(8); break;
            case u'f': text.push_back(12); break;
            case u'n': text.push_back(10); break;
            case u'r': text.push_back(13); break;
            case u't': text.push_back(9); break;
            case u'u':
            {
                // Keeps Hex4 from reading past the end of the text.
                if (m_Length - m_Index < 4)
                {
                    success = false;
                    return nullptr;
                }
                uint32_t code = 0;
                if (!Hex4(m_Index, code))
                {
                    success = false;
                    return script::StringNew("");
                }
                if (code >= 0xD800 && code <= 0xDBFF)
                {
                    m_Index += 4;
                    uint32_t low = 0;
                    // Six units are the backslash, the u and four digits; checking the length
                    // first keeps the later tests within the text.
                    if (m_Length - m_Index >= 6 && m_Json[m_Index] == u'\\' && m_Json[m_Index + 1] == u'u' &&
                        Hex4(m_Index + 2, low) && low >= 0xDC00 && low <= 0xDFFF)
                    {
                        text.push_back(static_cast<char16_t>(code));
                        text.push_back(static_cast<char16_t>(low));
                        m_Index += 6;
                        // Leaves the switch, not just the if, so the failure below is passed over
                        // and the loop goes on after the pair.
                        break;
                    }
                    success = false;
                    return script::StringNew("");
                }
                // Low surrogates that belong to an escaped pair were consumed above, so only one
                // without its escaped partner gets here.
                if (code >= 0xDC00 && code <= 0xDFFF)
                    script::RaiseArgumentOutOfRange("utf32", "A valid UTF32 value is between 0x000000 and 0x10ffff, inclusive, and should not include surrogate codepoint values (0x00d800 ~ 0x00dfff).");
                text.push_back(static_cast<char16_t>(code));
                m_Index += 4;
                break;
            }
            default:
                break;  // an unknown escape is dropped with its backslash
            }
        }
        success = false;
        return nullptr;
    }

    // Called only when the look-ahead saw a digit or a minus, so the run has at least one unit.
    script::Object* Number(bool& success)
    {
        SkipWhiteSpace();
        int32_t last = m_Index;
        while (last < m_Length && IsNumberChar(m_Json[last]))
            ++last;
        // Makes last the final unit of the run: for 12, at position 0 the scan stops at 2, last
        // becomes 1 and length 2.
        --last;
        int32_t length = last - m_Index + 1;
        const char16_t* run = m_Json + m_Index;
        bool fraction = false;
        for (int32_t i = 0; i < length; ++i)
            fraction = fraction || run[i] == u'.' || run[i] == u'e' || run[i] == u'E';
        script::Object* result;
        // The spelling picks the type, not the value: 1.0 and 1e2 are boxed as doubles, 100 as a
        // 64-bit integer.
        if (fraction)
        {
            double d = 0;
            success = script::ParseDoubleAny(run, length, &d);
            result = script::Box(script::detail::CorlibPrimitive(script::kTypeR8), &d);
        }
        else
        {
            int64_t n = 0;
            double d = 0;
            if (script::ParseInt64Any(run, length, &n))
                result = script::Box(script::detail::CorlibPrimitive(script::kTypeI8), &n);
            else if (script::ParseDoubleAny(run, length, &d))
                // Beyond 64 bits (the writer's unsigned 64-bit numbers): a double, not a failure.
                result = script::Box(script::detail::CorlibPrimitive(script::kTypeR8), &d);
            else
            {
                success = false;
                result = script::Box(script::detail::CorlibPrimitive(script::kTypeI8), &n);
            }
        }
        m_Index = last + 1;
        return result;
    }

    const char16_t* m_Json;
    int32_t m_Length;
    // Moves on through the whole parse and is not reset, so a Reader serves one text only.
    int32_t m_Index = 0;
    std::u16string m_Text;
};
} // namespace

// Reads a single value and does not check that the text ends there. Length must not be negative;
// zero fails, as there is no token to start a value.
bool EngineJson::TryParse(const char16_t* units, int32_t length, script::Object*& value)
{
    // One copy of the input; the reader keeps no other state.
    std::vector<char16_t> copy(units, units + length);
    bool success = true;
    Reader reader(copy.data(), length);
    value = reader.Value(success, 0);
    return success;
}

bool EngineJson::TryParse(script::String* json, script::Object*& value)
{
    // Null succeeds with a null value, unlike an empty string, which goes on to the reader and
    // fails.
    if (json == nullptr)
    {
        value = nullptr;
        return true;
    }
    return TryParse(json->Chars(), json->Length(), value);
}
} // namespace ZazavEngine
