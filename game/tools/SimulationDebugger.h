#pragma once
// SimulationDebugger: records the deterministic battle tick by tick (the
// random generator's draw count, the clocks' pause states, one snapshot per
// tracked unit) and, at End, writes text reports under the data folder,
// packs them into one-entry zip archives and, with the report switch,
// uploads each as a form post. Comparisons reported by game code collect
// failed kinds in a mask that also names the report files; the first
// failure stops the capture so the last frames show where runs parted.
//
// Recording and its operations exist in builds with
// ENABLE_SIMULATION_DEBUGGER, the upload with
// ENABLE_SIMULATION_DEBUGGER_REPORT. Units are reached through
// ISimUnitProbe (the game's image installs the unit reader). Main thread
// only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/network/web/WwwRequest.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{
class GameBinaryWriter;
class GameBinaryReader;

#if defined(ENABLE_SIMULATION_DEBUGGER)
inline constexpr bool kSimulationDebugger = true;
#else
inline constexpr bool kSimulationDebugger = false;
#endif
#if defined(ENABLE_SIMULATION_DEBUGGER_REPORT)
inline constexpr bool kSimulationReportUpload = true;
#else
inline constexpr bool kSimulationReportUpload = false;
#endif

enum class MismatchKind : uint32_t
{
    None = 0,
    RandomCalls = 1u << 0,
    RandomSeed = 1u << 1,
    Position = 1u << 2,
    Facing = 1u << 3,
    TeamValue = 1u << 4,
    Counter = 1u << 5,
    StateWord = 1u << 6,
    Condition = 1u << 7,
    Clip = 1u << 8,
    Input = 1u << 9,
};
// The names of the set members joined by "|"; "None" for none.
std::string MismatchText(uint32_t mask);

struct UnitSnapshot
{
    int32_t conditionFlags = 0;
    std::string name;
    std::string abilityText;
    int16_t clipId = -1;
    int16_t clipValue = 0;
    bool dataFlag = false;
    uint32_t randomSeed = 0;
    int32_t randomCalls = 0;
    FixedVector3 position;
    int32_t facing = 0;
    int16_t teamValueA = 0;
    int16_t teamValueB = 0;
    int16_t counterA = 0;
    int16_t counterB = 0;
    int16_t counterC = 0;
    int32_t stateWord = 0;
};

struct FrameSnapshot
{
    uint16_t tick = 0;
    int32_t randomCalls = 0;
    bool clockPaused = false;
    bool simPaused = false;
    bool secondaryPaused = false;
    std::vector<UnitSnapshot> unitStates;
    bool captured = false;
    std::vector<std::string> lines;
};

using SimUnit = const void*;

// What the recorder reads of a unit.
class ISimUnitProbe
{
public:
    virtual ~ISimUnitProbe() = default;
    // The unit's fields except the random ones (the recorder adds those).
    virtual UnitSnapshot Capture(SimUnit unit) = 0;
    virtual int32_t ProgressValue(SimUnit) { return 0; }
    virtual int32_t IndexValue(SimUnit) { return 0; }
};

// A unit's slot holder as the recorder reads it: its slot array (an empty
// slot is null), each entry answering its table id.
class ISimSlotEntry
{
public:
    virtual ~ISimSlotEntry() = default;
    virtual int32_t GetTableId() const = 0;
};
struct SimSlotHolder
{
    std::vector<const ISimSlotEntry*> slots;
};

class SimulationDebugger
{
public:
    static constexpr int32_t kReportCapacity = 0x80000;
    static constexpr int32_t kHiddenTicks = 480; // the first 8 seconds
    static constexpr const char* kReportSuffix = ".txt";
    static constexpr const char* kNameField = "name";
    static constexpr const char* kDataField = "data";
    static constexpr const char* kDefaultUploadUrl = "http://127.0.0.1:8081/simreport";

    static inline std::vector<std::string> looseLines;
    static inline std::vector<std::string> traceLines;
    static inline bool useSecondary = false;
    static inline std::map<int32_t, FrameSnapshot> frames;
    static inline std::map<int32_t, FrameSnapshot> secondaryFrames;
    static inline std::string note;
    static inline bool recording = false;
    static inline bool mismatch = false;
    static inline int32_t lastTick = 0;
    static inline std::string label;
    static inline int32_t idA = 0;
    static inline int32_t idB = 0;
    static inline std::vector<SimUnit> units;
    static inline uint32_t mismatchMask = 0;
    // The uploads' completion callback: made by the first upload, then reused.
    static inline WwwResultCallback<WwwTextResponse> uploadCallback;

    // Settings: the folder of the report files (the persistent data path by
    // default), the upload address (loopback by default), the player name.
    static inline std::string reportFolder;
    static inline std::string uploadUrl = kDefaultUploadUrl;
    static inline std::function<std::string()> playerName;
    // Where the warnings go; the game log when empty.
    static inline std::function<void(const std::string&)> warningSink;
    static void SetProbe(ISimUnitProbe* probe);
    // Forgets everything (tests and a new run).
    static void Reset();

    static void Begin(const std::string& labelText, int32_t a, int32_t b);
    static void End();
    static void RecordTick();

    // The battle loop's calls (its tick driver, in builds with the
    // recorder). Only with `recordBattles` set, the developer switch
    // ZZ_SIM_RECORD=1, is each battle one recording: begun when the driver
    // starts (label "Battle", the local player's slot, the seed), a frame
    // after each driven tick, ended with its reports when it stops.
    static inline bool recordBattles = false;
    static constexpr const char* kBattleLabel = "Battle";
    static void BattleStarted(int32_t localPlayer);
    static void BattleTicked();
    static void BattleStopped();
    static void Log(const std::string& text);
    static void LogAt(int32_t tick, const std::string& text);
    static void Trace(const std::string& text);
    static void ForgetTick(int32_t tick) { frames.erase(tick); }
    static void AddUnit(SimUnit unit);
    static void RemoveUnit(SimUnit unit);
    static void ClearUnits();
    static void Check(MismatchKind kind, int32_t a, int32_t b);
    static void Check(MismatchKind kind, int64_t a, int64_t b);
    static void CheckVector(MismatchKind kind, const FixedVector3& a, const FixedVector3& b);
    static void Write(GameBinaryWriter& writer);
    static void Read(GameBinaryReader& reader);
    static std::string BuildReport(int32_t fromTick, int32_t mismatchTick, int32_t otherTick, const UnitSnapshot* unitA,
                                   const UnitSnapshot* unitB, bool secondary);
    static std::string FormatMarker(int32_t value);
    // The low 16 bits of the table id of the entry at `index`, -1 for an
    // empty slot; std::out_of_range outside the slot array.
    static int16_t GetEntryId(const SimSlotHolder& holder, int32_t index);

    // The paths End wrote and the archives it packed (name, bytes), newest last.
    static inline std::vector<std::string> writtenFiles;
    static inline std::vector<std::pair<std::string, std::vector<uint8_t>>> packedArchives;

private:
    static FrameSnapshot& GetFrame(int32_t tick);
    static UnitSnapshot CaptureUnit(SimUnit unit);
    static std::string DumpFrames(int32_t fromTick, int32_t toTick);
    static std::string DumpSecondaryFrames(int32_t fromTick, int32_t toTick);
    static void AppendFrame(const FrameSnapshot& frame, std::string& out);
    static std::string CompareUnits(const UnitSnapshot& a, const UnitSnapshot& b);
    static void WriteReportFile(const std::string& text);
    static void PackReport(const std::string& text, const std::string& pattern);
    static void Upload(const std::string& name, const std::vector<uint8_t>& data);
};

// One deflated entry (level 3) with its name and modification time, as zip bytes.
std::vector<uint8_t> ZipOneEntry(const std::string& entryName, const std::string& data);

} // namespace zz::game
