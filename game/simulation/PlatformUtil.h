#pragma once
// PlatformUtil: calendar times to and from Unix-epoch seconds (unsigned
// 32-bit, truncating, negative spans 0) and the device description.
// FpsStats: the battle loop's frame-rate statistics (rounded to nearest, ties
// to even). MaterialTextureSetter: a behaviour that puts one texture on one
// material at Start.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine-api/MonoBehaviour.h"

namespace ZazavEngine
{
class Material;
class Texture;
class WWW;
} // namespace ZazavEngine

namespace zz::game
{

// A UTC calendar time, to the second.
struct UtcDateTime
{
    int32_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const UtcDateTime&) const = default;
};

class PlatformUtil
{
public:
    static uint32_t UnixNow();
    // The epoch + seconds; outside years 1 to 9999 raises the argument error.
    static UtcDateTime FromUnixSeconds(int64_t seconds);
    // Seconds of a calendar time since the epoch (may be negative).
    static int64_t ToEpochSeconds(const UtcDateTime& time);
    // Texts the C locale's formats accept: "yyyy-MM-dd[ |T]HH:mm[:ss]",
    // "yyyy/MM/dd ...", "MM/dd/yyyy ..." and the dates alone, white space
    // allowed around every part. 0 for anything else.
    static uint32_t ParseToUnix(std::string_view text, int32_t offsetSeconds);
    static bool TryParse(std::string_view text, UtcDateTime& out);
    static std::string UtcNowText();
    static std::string FormatUtc(const UtcDateTime& time);
    static std::string DeviceDescription();
    static std::string EmptyText() { return std::string(); }
    static ZazavEngine::WWW* StartDownload(const std::string& url);
    static void SetHandler(void* handler) { s_Handler = handler; }
    static void* GetHandler() { return s_Handler; }
    static const char* FixedText() { return "zazav"; }

private:
    static inline void* s_Handler = nullptr;
};

class FpsStats
{
public:
    FpsStats() { Reset(); }
    void Reset();
    // One frame at the engine's delta time.
    int32_t Record();
    // A delta of 0 or less (or not finite) records nothing and gives 0.
    int32_t RecordDelta(float deltaTime);
    int32_t get_Average() const { return count == 0 ? 0 : sum / count; }
    int32_t get_Min() const { return min; }
    void set_Min(int32_t v) { min = v; }
    int32_t get_Max() const { return max; }
    void set_Max(int32_t v) { max = v; }
    int32_t get_Current() const { return current; }
    void set_Current(int32_t v) { current = v; }
    std::string ToString() const;
    // Nearest integer, ties to the even neighbour; saturates at the int32 range.
    static int32_t RoundToInt(float value);

    int32_t min, max, current, sum, count;
};

class MaterialTextureSetter : public ZazavEngine::MonoBehaviour
{
public:
    void Start();

    ZazavEngine::Material* material = nullptr;
    ZazavEngine::Texture* texture = nullptr;
};

} // namespace zz::game
