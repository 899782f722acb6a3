/*
 * Moves a visual command record to and from keyed text through one set of Serialize methods, whose
 * direction the archive decides. The record hands its archive on to the display settings, and
 * those to the camera settings, so all three levels share one flat set of keys and a new key must
 * differ from the others.
 */
#include "game/combat/actor/VisualCommandRecord.h"

#include "game/data/KeyValueArchive.h"

namespace zz::game
{

void VisualCameraSettings::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, u"CameraFov", fieldOfView);
    KeyValueArchive::SerializeField(archive, u"CameraDistance", distance);
    KeyValueArchive::SerializeField(archive, u"CameraShake", shake);
}

void VisualDisplaySettings::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, u"Duration", duration);
    KeyValueArchive::SerializeField(archive, u"FadeIn", fadeIn);
    KeyValueArchive::SerializeField(archive, u"FadeOut", fadeOut);
    KeyValueArchive::SerializeField(archive, u"Scale", scale);
    KeyValueArchive::SerializeField(archive, u"Layer", layer);
    camera.Serialize(archive);
}

VisualCommandRecord VisualCommandRecord::Deserialize(TextView text)
{
    VisualCommandRecord record;
    KeyValueArchive archive;
    archive.Parse(text);
    record.Serialize(archive);
    return record;
}

void VisualCommandRecord::Serialize(KeyValueArchive& archive)
{
    // The marker is written as true; on reading, the value that comes back is not looked at.
    bool marker = true;
    KeyValueArchive::SerializeField(archive, kMarkerKey, marker);
    KeyValueArchive::SerializeField(archive, kNameKey, name);
    KeyValueArchive::SerializeField(archive, kModeKey, mode);
    if (archive.IsReading() && mode.empty())
    {
        // An older record: its mode key maps onto the current modes; an
        // unknown or absent value is the first mode.
        Text older;
        KeyValueArchive::SerializeField(archive, kOlderModeKey, older);
        mode = kModes[0];
        // The two tables are matched by position: an older "color" sits at index 1 and so becomes
        // "Tint".
        for (int i = 0; i < 3; ++i)
            if (older == kOlderModes[i])
                mode = kModes[i];
    }
    settings.Serialize(archive);
}

} // namespace zz::game
