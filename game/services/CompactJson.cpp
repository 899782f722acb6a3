/*
 * Reads JSON by recursive descent in one forward pass and writes it with a matching recursive
 * walk. NextToken classifies what comes next, and ValueByToken turns that token into a value,
 * going back through ReadObject and ReadArray for nested ones. All of them share the cursor at_,
 * and who advances it matters: the scanner consumes commas, closers and words, while openers,
 * colons, quotes and numbers are left for the reader that handles them. Faults either give a null
 * value or throw.
 */
#include "game/services/CompactJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// A word ends only at one of these, so 12abc is one word and reads as 0, not as 12 with leftovers.
bool IsWordBreak(char16_t c) {
    return IsWhiteSpace(c) || c == u',' || c == u':' || c == u'[' || c == u']' || c == u'{' || c == u'}' || c == u'"';
}
[[noreturn]] void ParseFailure(const char* what) { throw FormatError(std::string("compact JSON: ") + what); }

} // namespace

class CompactJson::Parser {
public:
    // Holds a reference, so the text must outlive the parser.
    explicit Parser(const Text& text) : text_(text) {}

    // Only the first value is read; whatever follows it is ignored, so "1 2" gives 1.
    JsonValue ReadTop() { return ValueByToken(NextToken(), 0); }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    char16_t Peek() const { return text_[at_]; }
    char16_t ReadChar() { return text_[at_++]; }

    Token NextToken() {
        // The input must not end before the whitespace skip.
        if (AtEnd()) ParseFailure("the input ends where a value or token is expected");
        while (IsWhiteSpace(Peek())) {
            ++at_;
            // Running out here isn't an error: a text of one space gives null, where an empty text
            // throws.
            if (AtEnd()) break;
        }
        if (AtEnd()) return None;
        char16_t c = Peek();
        switch (c) {
        case u',': ++at_; return Comma;
        case u':': return Colon;
        case u'[': return ArrayOpen;
        case u']': ++at_; return ArrayClose;
        case u'{': return ObjectOpen;
        case u'}': ++at_; return ObjectClose;
        case u'"': return String;
        default: break;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) return Number;
        // c can't be a word break here, so ReadWord takes at least one character. An unknown word
        // is consumed as well, although it counts as no token.
        TextView word = ReadWord();
        if (word == u"false") return False;
        if (word == u"true") return True;
        if (word == u"null") return Null;
        return None;
    }

    // The word's characters, consumed; a view into the input.
    TextView ReadWord() {
        size_t start = at_;
        while (!AtEnd() && !IsWordBreak(Peek())) ++at_;
        return TextView(text_).substr(start, at_ - start);
    }

    JsonValue ValueByToken(Token t, int depth) {
        switch (t) {
        case String: return JsonValue(ReadString());
        case Number: return ReadNumber();
        case True: return JsonValue(true);
        case False: return JsonValue(false);
        case Null: return JsonValue();
        // The top value has depth 0 and each container adds one, so 256 nested arrays are read and
        // the 257th throws.
        case ObjectOpen: return ReadObject(depth + 1);
        case ArrayOpen: return ReadArray(depth + 1);
        default: return JsonValue();
        }
    }

    JsonValue ReadObject(int depth) {
        if (depth > kMaxDepth) ParseFailure("values nest deeper than 256 levels");
        ++at_;  // the brace
        JsonObjectRef object = JsonObject::Make();
        for (;;) {
            Token t = NextToken();
            if (t == None) return JsonValue();
            if (t == ObjectClose) return JsonValue(object);
            if (t == Comma) continue;
            // Any other token is taken as the start of a key: ReadString skips one character and
            // reads up to the next quote.
            Text key = ReadString();
            // The fault discards this object but leaves the cursor in place, so an enclosing
            // container reads on from there: [{"a" 1},2] gives an array of null, 1, null, 2.
            if (NextToken() != Colon) return JsonValue();
            ++at_;  // the colon
            object->Set(key, ValueByToken(NextToken(), depth));
        }
    }

    JsonValue ReadArray(int depth) {
        if (depth > kMaxDepth) ParseFailure("values nest deeper than 256 levels");
        ++at_;  // the bracket
        JsonArrayRef array = JsonArray::Make();
        for (;;) {
            Token t = NextToken();
            if (t == None) return JsonValue();
            if (t == ArrayClose) return JsonValue(array);
            if (t == Comma) continue;
            // A colon is never consumed by the scanner: the array is no value.
            if (t == Colon) return JsonValue();
            array->Add(ValueByToken(t, depth));
        }
    }

    // A text cut off before its closing quote gives what was read so far; inside a container, the
    // next NextToken call then throws.
    Text ReadString() {
        Text out;
        if (!AtEnd()) ++at_;  // the opening quote, whatever it is
        while (!AtEnd()) {
            char16_t c = ReadChar();
            if (c == u'"') break;
            if (c != u'\\') {
                out.push_back(c);
                continue;
            }
            if (AtEnd()) break;
            char16_t e = ReadChar();
            switch (e) {
            case u'"':
            case u'\\':
            case u'/': out.push_back(e); break;
            case u'b': out.push_back(8); break;
            case u'f': out.push_back(12); break;
            case u'n': out.push_back(10); break;
            case u'r': out.push_back(13); break;
            case u't': out.push_back(9); break;
            case u'u': {
                uint32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    if (AtEnd()) ParseFailure("the input ends inside a \\u escape");
                    char16_t h = ReadChar();
                    int d = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'a' && h <= u'f' ? h - u'a' + 10 : h >= u'A' && h <= u'F' ? h - u'A' + 10 : -1;
                    if (d < 0) ParseFailure("a \\u escape that is not hexadecimal");
                    v = v * 16 + static_cast<uint32_t>(d);
                }
                out.push_back(static_cast<char16_t>(v));
                break;
            }
            // An unknown escape is dropped whole: \q adds neither character.
            default: break;
            }
        }
        return out;
    }

    JsonValue ReadNumber() {
        TextView word = ReadWord();
        std::string narrow;
        narrow.reserve(word.size());
        // A non-ASCII unit becomes '?', which no conversion accepts, so the number reads as 0.
        for (char16_t c : word) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        // The point alone picks the type: 1.0 is a Double, while 1e5 goes the integer way, stops
        // at the e and gives 0.
        if (word.find(u'.') == TextView::npos) {
            int64_t v = 0;
            auto r = std::from_chars(narrow.data(), narrow.data() + narrow.size(), v);
            // Partial matches and overflow give 0, as 9223372036854775808 does, being one past the
            // int64 maximum.
            if (r.ec != std::errc() || r.ptr != narrow.data() + narrow.size()) v = 0;
            return JsonValue(v);
        }
        // Digits, one point, an optional exponent: nothing else converts.
        char* end = nullptr;
        double d = narrow.empty() || narrow[0] == '+' ? 0 : std::strtod(narrow.c_str(), &end);
        // A number past the double range (strtod's infinity) converts no
        // better than a malformed one: the written text must read back.
        bool plain = end == narrow.c_str() + narrow.size() && std::isfinite(d);
        // strtod also takes hexadecimal forms, reading 0x1.8 as 1.5; the character check turns
        // those into 0.
        for (char c : narrow)
            if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') plain = false;
        return JsonValue(plain ? d : 0.0);
    }

    const Text& text_;
    size_t at_ = 0;
};

class CompactJson::Serializer {
public:
    void Value(const JsonValue& v, int depth) {
        // Scalars count too: a number inside 256 nested arrays has depth 256 and is written; one
        // level more throws.
        if (depth > kMaxDepth) throw NotSupportedError("compact JSON: values nest deeper than 256 levels");
        switch (v.Kind()) {
        case JsonKind::Null: out_ += u"null"; break;
        case JsonKind::String: Quoted(v.AsString()); break;
        case JsonKind::Boolean: out_ += v.AsBoolean() ? u"true" : u"false"; break;
        case JsonKind::Array: {
            out_.push_back(u'[');
            bool first = true;
            for (const JsonValue& e : v.AsArray()->Items()) {
                if (!first) out_.push_back(u',');
                first = false;
                Value(e, depth + 1);
            }
            out_.push_back(u']');
            break;
        }
        case JsonKind::Object: {
            out_.push_back(u'{');
            bool first = true;
            for (const auto& [k, e] : v.AsObject()->Entries()) {
                if (!first) out_.push_back(u',');
                first = false;
                Quoted(k);
                out_.push_back(u':');
                Value(e, depth + 1);
            }
            out_.push_back(u'}');
            break;
        }
        case JsonKind::Float:
        case JsonKind::Double: {
            // An exponent form without a point would read back as the
            // integer 0: give it one.
            Text t = JsonValueText(v);
            // Negative zero as "-0" would read back as the integer 0 and
            // then write as "0": it writes as "0" at once.
            if (t == u"-0") t = u"0";
            // For example, 1E+20 becomes 1.0E+20.
            size_t e = t.find(u'E');
            if (e != Text::npos && t.find(u'.') == Text::npos) t.insert(e, u".0");
            out_ += t;
            break;
        }
        default: out_ += JsonValueText(v); break;
        }
    }
    void Quoted(TextView s) {
        out_.push_back(u'"');
        for (char16_t c : s) {
            switch (c) {
            case u'"': out_ += u"\\\""; break;
            case u'\\': out_ += u"\\\\"; break;
            case 8: out_ += u"\\b"; break;
            case 12: out_ += u"\\f"; break;
            case 10: out_ += u"\\n"; break;
            case 13: out_ += u"\\r"; break;
            case 9: out_ += u"\\t"; break;
            default:
                if (c < 32 || c > 126) {
                    static const char16_t hex[] = u"0123456789abcdef";
                    out_ += u"\\u";
                    for (int shift = 12; shift >= 0; shift -= 4) out_.push_back(hex[(c >> shift) & 0xF]);
                } else {
                    out_.push_back(c);
                }
            }
        }
        out_.push_back(u'"');
    }
    // Moves the buffer out, so a Serializer is good for one text.
    Text Take() { return std::move(out_); }

private:
    Text out_;
};

JsonValue CompactJson::Deserialize(NullableText text) {
    // Null differs from an empty text, which reaches the parser and throws.
    if (!text) return JsonValue();
    Parser parser(*text);
    return parser.ReadTop();
}

Text CompactJson::Serialize(const JsonValue& value) {
    Serializer s;
    s.Value(value, 0);
    return s.Take();
}

} // namespace zz::game
