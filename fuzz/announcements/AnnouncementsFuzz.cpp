// The ticker's reading of pushed texts (one character per byte): it never
// raises, a pass always has a positive speed, and an announcement whose
// text holds no entry separator reads back from its own keyed text as it
// was.
#include <cstdint>
#include <cstdlib>

#include "game/data/KeyValueArchive.h"
#include "game/screens/hud/Announcement.h"

using namespace zz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Text text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char16_t>(data[i]));
    Announcement a = Announcement::Read(text);
    if (a.speed <= 0)
        std::abort();
    if (a.text.find(u',') != Text::npos)
        return 0;
    KeyValueArchive out;
    a.Serialize(out);
    Announcement b = Announcement::Read(out.get_Text());
    if (b.text != a.text || b.speed != a.speed || b.repeatsLeft != a.repeatsLeft)
        std::abort();
    return 0;
}
