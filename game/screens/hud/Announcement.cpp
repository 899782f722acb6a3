/*
 * Turns a text into an announcement, reading it as a key-value archive when it is one and
 * otherwise showing it unchanged. FromText lets the localizer process the text before Read parses
 * it.
 */
#include "game/screens/hud/Announcement.h"

#include "game/data/KeyValueArchive.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/screens/kit/TextLocalizer.h"

namespace zz::game
{
Announcement Announcement::FromText(const Text& text)
{
    return Read(TextLocalizer::GetTextLocalizer()->PostProcess(text));
}

Announcement Announcement::Read(const Text& text)
{
    Announcement plain;
    plain.text = text;
    KeyValueArchive archive;
    try
    {
        archive.Parse(&text);
    }
    catch (const DuplicateKeyError&)
    {
        return plain;
    }
    // Without the text key the input counts as ordinary text, even if it parsed.
    if (archive.TryGetRaw(TextView(kTextKey)) == nullptr)
        return plain;
    // A separate object, so fields read before a failure never reach the plain result.
    Announcement read;
    try
    {
        read.Serialize(archive);
    }
    catch (const KernelError&)
    {
        return plain; // a value that does not parse: the text is shown as it came
    }
    if (read.speed <= 0)
        read.speed = kDefaultSpeed;
    return read;
}

void Announcement::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kTextKey, text);
    KeyValueArchive::SerializeField(archive, kSpeedKey, speed);
    KeyValueArchive::SerializeField(archive, kRepeatsKey, repeatsLeft);
}
} // namespace zz::game
