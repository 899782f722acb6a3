#pragma once
// One announcement of the ticker: a text, its scroll speed in units a
// second and the passes left. Servers send it as keyed text
// ("Text:...,Speed:...,Repeats:..."); anything else is shown as it stands.
#include <cstdint>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{
class KeyValueArchive;

struct Announcement
{
    static constexpr const char16_t* kTextKey = u"Text";
    static constexpr const char16_t* kSpeedKey = u"Speed";
    static constexpr const char16_t* kRepeatsKey = u"Repeats";
    static constexpr int32_t kDefaultSpeed = 200;
    static constexpr int32_t kDefaultRepeats = 3;

    Text text;
    int32_t speed = kDefaultSpeed;
    int32_t repeatsLeft = kDefaultRepeats;

    // The localiser's post-processing, then Read.
    static Announcement FromText(const Text& text);
    // Keyed text with a text entry; without one, or with a repeated key,
    // the whole text at the default speed and repeats. A speed of 0 or less
    // scrolls at the default (a pass would never end otherwise).
    static Announcement Read(const Text& text);
    void Serialize(KeyValueArchive& archive);
};
} // namespace zz::game
