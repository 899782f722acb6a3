#pragma once
// A flat text archive of key:value entries joined by ",". A record's one
// two-way Serialize visits every field through SerializeField: in write
// mode (a fresh archive) the entries are appended; after Parse (read mode,
// for good) each field present is set from its text. No escaping: keys and
// values must not hold the entry separator, keys not the key separator.
// Numbers use the invariant culture, so every device reads what another
// wrote.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "engine-api/Color.h"
#include "engine-api/Vector3.h"
#include "game/data/TextValueConverter.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelText.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game {

class KeyValueArchive {
public:
    KeyValueArchive() = default;
    KeyValueArchive(char16_t entrySeparator, char16_t keySeparator)
        : entrySeparator_(entrySeparator), keySeparator_(keySeparator), splitSet_{entrySeparator} {}

    const Text& get_Text() const { return text_; }
    bool IsReading() const { return reading_; }
    char16_t EntrySeparator() const { return entrySeparator_; }
    char16_t KeySeparator() const { return keySeparator_; }

    // The raw value text of a parsed key, or null.
    const Text* TryGetRaw(TextView key) const;
    // A null-key form: nullptr raises the argument-null error.
    const Text* TryGetRaw(const char16_t* key) const;
    // Read mode from here on; the entries of the text (a null text: none).
    // A repeated key raises the duplicate-key error after the entries
    // before it were stored.
    void Parse(NullableText text);
    void Parse(TextView text) {
        Text t(text);
        Parse(&t);
    }
    size_t EntryCount() const { return entries_.size(); }

    // Write mode: the separator when the text is not empty, the key, the
    // key separator and the value text (nothing for a null value).
    void AppendEntry(TextView key, NullableText value);

    // Visits one field in either direction.
    template <class T>
    static void SerializeField(KeyValueArchive& archive, TextView key, T& field);

    // A fresh archive parses the text and runs the record's Serialize in
    // read mode.
    template <class R>
    static void Deserialize(NullableText text, R& record) {
        KeyValueArchive archive;
        archive.Parse(text);
        record.Serialize(archive);
    }
    // A deep copy through the text form.
    template <class R>
    static R DeepCopy(const R& record) {
        KeyValueArchive out;
        const_cast<R&>(record).Serialize(out);
        out.Parse(&out.get_Text());
        R copy{};
        copy.Serialize(out);
        return copy;
    }

    // The value texts of the write side: the engine's vector text at one
    // decimal as x|y|z, the colour as one RRGGBBAA number, floats in their
    // general form of 7 significant digits.
    static Text VectorText(const ZazavEngine::Vector3& v);
    static Text ColorText(const ZazavEngine::Color& c);
    static Text FloatValueText(float v);
    static Text DoubleValueText(double v);

private:
    char16_t entrySeparator_ = u',';
    char16_t keySeparator_ = u':';
    // What a text is split at into entries.
    char16_t splitSet_[1] = {u','};
    bool reading_ = false;
    Text text_;
    std::unordered_map<Text, Text> entries_;
};

// Enumerations write their member name: the value parser's name table for
// the game's configuration enumerations, or a table given by specialising
// ArchiveEnumNames<E> with `static Text Name(E)`; otherwise the number.
// They read back only through a parser registered for the exact type: an
// enumeration without one reads back as its default (0).
template <class E>
struct ArchiveEnumNames {
    static constexpr bool kHasNames = false;
};

template <class T>
struct IsOptionalText : std::false_type {};
template <>
struct IsOptionalText<std::optional<Text>> : std::true_type {};

template <class T>
void KeyValueArchive::SerializeField(KeyValueArchive& archive, TextView key, T& field) {
    if (archive.reading_) {
        const Text* raw = archive.TryGetRaw(key);
        if (!raw) return;
        // A present key whose type has no parser resets the field.
        if constexpr (IsOptionalText<T>::value) {
            Text value;
            TextValueParser::TryParse<Text>(*raw, value);
            field = std::move(value);
        } else {
            T value{};
            TextValueParser::TryParse<T>(*raw, value);
            field = std::move(value);
        }
        return;
    }
    Text value;
    if constexpr (IsOptionalText<T>::value) {
        // A none text writes "key:".
        archive.AppendEntry(key, field ? &*field : nullptr);
        return;
    } else if constexpr (std::is_same_v<T, ZazavEngine::Vector3>) value = VectorText(field);
    else if constexpr (std::is_same_v<T, ZazavEngine::Color>) value = ColorText(field);
    else if constexpr (std::is_same_v<T, Text>) value = field;
    else if constexpr (std::is_same_v<T, bool>) value = field ? u"True" : u"False";
    else if constexpr (std::is_same_v<T, float>) value = FloatValueText(field);
    else if constexpr (std::is_same_v<T, double>) value = DoubleValueText(field);
    else if constexpr (std::is_same_v<T, Fixed>) value = Fixed::ToString(field);
    else if constexpr (std::is_same_v<T, FixedVector3>) value = FixedVector3::ToString(field);
    else if constexpr (std::is_enum_v<T>) {
        if constexpr (ArchiveEnumNames<T>::kHasNames) value = ArchiveEnumNames<T>::Name(field);
        else if (!TextValueParser::TryFormatName(typeid(T), static_cast<int64_t>(field), value))
            value = DecimalText(static_cast<int64_t>(field));
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        Text digits;
        uint64_t u = field;
        do digits.insert(digits.begin(), static_cast<char16_t>(u'0' + u % 10)); while ((u /= 10) != 0);
        value = digits;
    } else {
        static_assert(std::is_integral_v<T>, "no archive text for this type");
        value = DecimalText(static_cast<int64_t>(field));
    }
    archive.AppendEntry(key, &value);
}

} // namespace zz::game
