#pragma once
// The data record of a named visual effect that a character's action starts
// and an end hook stops: the effect's name, its mode and its display
// settings with their nested camera settings. Read and written through one
// two-way keyed Serialize; records of an older version carry only the older
// mode key, which maps onto the current modes.
#include <cstdint>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{

class KeyValueArchive;

// The camera part of a visual effect's display settings.
struct VisualCameraSettings
{
    float fieldOfView = 0.0f;
    float distance = 0.0f;
    float shake = 0.0f;

    void Serialize(KeyValueArchive& archive);
};

// How a visual effect is shown.
struct VisualDisplaySettings
{
    float duration = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float scale = 1.0f;
    int32_t layer = 0;
    VisualCameraSettings camera;

    void Serialize(KeyValueArchive& archive);
};

class VisualCommandRecord
{
public:
    static constexpr char16_t kMarkerKey[] = u"VisualCommand";
    static constexpr char16_t kNameKey[] = u"Name";
    static constexpr char16_t kModeKey[] = u"Mode";
    // The older version's key and its values, in the order of the modes.
    static constexpr char16_t kOlderModeKey[] = u"Type";
    static constexpr const char16_t* kModes[3] = {u"Overlay", u"Tint", u"Model"};
    static constexpr const char16_t* kOlderModes[3] = {u"overlay", u"color", u"mesh"};

    static VisualCommandRecord Deserialize(TextView text);
    void Serialize(KeyValueArchive& archive);

    const Text& GetName() const { return name; }
    const Text& GetMode() const { return mode; }

    Text name;
    Text mode;
    VisualDisplaySettings settings;
};

} // namespace zz::game
