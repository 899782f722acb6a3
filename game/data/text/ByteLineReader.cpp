/*
 * Walks a byte buffer with one moving offset, decoding each line from UTF-8 to UTF-16.
 * ReadDictionary calls ReadLine until no line is left, so it starts at the current offset and uses
 * up the rest of the buffer. Malformed bytes become replacement characters and do not stop the
 * read. The accumulator's copy-out is separate and works on its own stream.
 */
#include "game/data/text/ByteLineReader.h"

#include "game/data/text/DataText.h"

namespace zz::game {

namespace {
bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x3000; }

TextView Trim(TextView t) {
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    return t;
}

// The text in from must not be empty, or the search position would never advance. Inserted text is
// not searched again.
Text ReplaceAll(TextView text, TextView from, TextView to) {
    Text out;
    out.reserve(text.size());
    for (size_t at = 0;;) {
        size_t next = text.find(from, at);
        out.append(text.substr(at, next == TextView::npos ? TextView::npos : next - at));
        if (next == TextView::npos) return out;
        out.append(to);
        at = next + from.size();
    }
}
} // namespace

// UTF-8 to UTF-16; a malformed sequence gives U+FFFD for its first byte.
Text ByteLineReader::DecodeLine(std::span<const uint8_t> buffer, size_t start, size_t count) {
    Text out;
    size_t end = start + count, i = start;
    while (i < end) {
        uint8_t b = buffer[i];
        uint32_t code = 0;
        size_t extra = 0;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0) {
            code = b & 0x1F, extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            code = b & 0x0F, extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            code = b & 0x07, extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the range fails here, before its missing bytes would be
        // read.
        bool ok = i + extra < end || extra == 0;
        for (size_t k = 1; ok && k <= extra; ++k) {
            if ((buffer[i + k] & 0xC0) != 0x80) ok = false;
            else code = (code << 6) | (buffer[i + k] & 0x3F);
        }
        // The smallest code allowed for each count of extra bytes, which rejects overlong forms:
        // C0 80 decodes to 0, below 0x80.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Only the first byte is given up, so a valid character after it survives: C3 41 gives
            // U+FFFD and then A.
            ++i;
            continue;
        }
        // Codes above 0xFFFF need a surrogate pair: 0x1F600 becomes 0xF600 after the subtraction,
        // giving D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return out;
}

std::optional<Text> ByteLineReader::ReadLine() {
    if (!buffer_.data()) return std::nullopt;
    while (offset_ < buffer_.size() && buffer_[offset_] <= 31) ++offset_;
    if (offset_ >= buffer_.size()) {
        offset_ = buffer_.size();
        return std::nullopt;
    }
    size_t end = offset_;
    while (end < buffer_.size() && buffer_[end] != 10 && buffer_[end] != 13) ++end;
    Text line = DecodeLine(buffer_, offset_, end - offset_);
    // Steps over one terminator; the line feed of a CR LF pair is dropped by the next call's
    // control byte skip, as are blank lines. After a last line without a terminator the offset is
    // one past the size, so end tests must not compare for equality.
    offset_ = end + 1;
    return line;
}

std::map<Text, Text> ByteLineReader::ReadDictionary() {
    std::map<Text, Text> dictionary;
    while (CanRead()) {
        std::optional<Text> line = ReadLine();
        if (!line) break;
        if (TextView(*line).starts_with(DataText::CommentPrefix)) continue;
        // The first equals sign splits the line, so a=b=c gives key a and value b=c.
        size_t eq = line->find(u'=');
        if (eq == Text::npos || eq == 0 || eq + 1 == line->size()) continue;
        Text key(Trim(TextView(*line).substr(0, eq)));
        // Trimming comes before the replacement, so a line break written as an escape at either
        // end of the value is kept.
        Text value = ReplaceAll(Trim(TextView(*line).substr(eq + 1)), DataText::EscapeText, DataText::LineEnd);
        dictionary[key] = value;
    }
    return dictionary;
}

std::vector<uint8_t> ByteAccumulator::ToArray() {
    std::vector<uint8_t> bytes(stream_.Length());
    // Writing leaves the position at the end, so the stream is rewound to read from its first
    // byte.
    stream_.SetPosition(0);
    size_t read = stream_.Read(bytes.data(), bytes.size());
    bytes.resize(read);
    return bytes;
}

} // namespace zz::game
