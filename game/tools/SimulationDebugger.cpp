/*
 * Records what a simulation run did tick by tick, so that two runs which should be identical can
 * be compared. Begin opens a recording, RecordTick stores one frame per tick with the tracked
 * units' state, the logging calls add text, and End turns it all into report files and zip
 * archives. The Check methods note differences in a mask; the first one freezes the capture, so
 * lastTick stays at the last frame taken before it. A probe must be set before units are captured,
 * and most recording calls do nothing while kSimulationDebugger is off.
 */
#include "game/tools/SimulationDebugger.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/web/WwwRequest.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{
namespace
{
// Borrowed, not owned: the probe has to outlive its use here or be replaced through SetProbe.
// Reset does not clear it.
ISimUnitProbe* g_Probe = nullptr;
// Counts report files for the life of the process; Reset leaves it alone so that names do not
// repeat.
int32_t g_FileSequence = 0;

// The index is the bit number in the mismatch mask, so the order here must follow the bits of
// MismatchKind.
constexpr const char* kKindNames[] = {"RandomCalls", "RandomSeed", "Position", "Facing", "TeamValue",
                                      "Counter",     "StateWord",  "Condition", "Clip",  "Input"};

// Prints the raw fixed-point integers, since a rounded decimal could hide a difference in the
// lowest bit.
std::string Vec(const FixedVector3& v)
{
    return std::to_string(v.x.raw) + "," + std::to_string(v.y.raw) + "," + std::to_string(v.z.raw);
}

// Both parts come from one clock reading, so the milliseconds belong to the returned second.
std::tm LocalNow(int32_t& millisecond)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    millisecond = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void Warn(const std::string& text)
{
    if (SimulationDebugger::warningSink)
        SimulationDebugger::warningSink(text);
    else
        GameDebug::LogWarning(text.c_str());
}

void AppendInt(std::string& out, int64_t value)
{
    char digits[24];
    // An int64 takes at most 20 characters with its sign, so the buffer suffices. to_chars writes
    // no terminator; result.ptr marks the end.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void Line(std::string& out, const std::string& text)
{
    out += text;
    out += '\n';
}
} // namespace

// Names the set bits from the lowest up: 5 has bits 0 and 2 and gives RandomCalls|Position. A bit
// beyond the name table is shown by number, so bit 12 gives Bit12.
std::string MismatchText(uint32_t mask)
{
    if (mask == 0)
        return "None";
    std::string out;
    for (uint32_t bit = 0; bit < 32; ++bit)
    {
        if ((mask & (1u << bit)) == 0)
            continue;
        if (!out.empty())
            out += "|";
        out += bit < std::size(kKindNames) ? kKindNames[bit] : "Bit" + std::to_string(bit);
    }
    return out;
}

void SimulationDebugger::SetProbe(ISimUnitProbe* probe)
{
    g_Probe = probe;
}

// Goes further than Begin: it also drops the tracked units, the secondary switch and the lists of
// written files and archives.
void SimulationDebugger::Reset()
{
    looseLines.clear();
    traceLines.clear();
    useSecondary = false;
    frames.clear();
    secondaryFrames.clear();
    note.clear();
    recording = false;
    mismatch = false;
    lastTick = 0;
    label.clear();
    idA = idB = 0;
    units.clear();
    mismatchMask = 0;
    writtenFiles.clear();
    packedArchives.clear();
}

void SimulationDebugger::Begin(const std::string& labelText, int32_t a, int32_t b)
{
    // A Begin during a recording is ignored, so the running one keeps its label, ids and frames.
    if (!kSimulationDebugger || recording)
        return;
    label = labelText;
    idA = a;
    idB = b;
    recording = true;
    mismatch = false;
    mismatchMask = 0;
    lastTick = 0;
    SimRandomSource::SetSeed(SimRandomSource::GetSeed());
    // Lines logged before this point are dropped; the tracked units stay, so they can be added
    // ahead of Begin.
    looseLines.clear();
    traceLines.clear();
    frames.clear();
    secondaryFrames.clear();
    note.clear();
    Warn("SimulationDebugger: recording, tracked units " + std::to_string(units.size()));
}

// The seed goes in as the second id and so becomes part of the report's file name. The switch has
// to stay on until BattleStopped, or End is not reached from there.
void SimulationDebugger::BattleStarted(int32_t localPlayer)
{
    if (recordBattles)
        Begin(kBattleLabel, localPlayer, SimRandomSource::GetSeed());
}

void SimulationDebugger::BattleTicked()
{
    if (recordBattles)
        RecordTick();
}

void SimulationDebugger::BattleStopped()
{
    if (recordBattles)
        End();
}

// Captures a tick at most once and only going forward. As lastTick starts at 0, tick 1 is the
// first that can be stored.
void SimulationDebugger::RecordTick()
{
    if (!kSimulationDebugger || !recording)
        return;
    const int32_t tick = GameTime::GetSimTime().GetTick();
    // After a mismatch nothing more is captured, so lastTick keeps pointing at the last frame
    // before it.
    if (mismatch || lastTick >= tick)
        return;
    lastTick = tick;
    FrameSnapshot& frame = GetFrame(tick);
    frame.randomCalls = SimRandomSource::GetDrawCount();
    frame.clockPaused = GameTime::GetGameClock().IsPaused();
    frame.simPaused = GameTime::GetSimTime().IsPaused();
    frame.secondaryPaused = GameTime::GetInputPause().IsPaused();
    // Only the unit states are replaced. Lines already logged for this tick sit in the same frame
    // and must stay.
    frame.unitStates.clear();
    for (SimUnit unit : units)
        frame.unitStates.push_back(CaptureUnit(unit));
    // Set last, so a CaptureUnit that throws does not mark the frame as complete.
    frame.captured = true;
}

// Returns the tick's frame from the map in use, creating it on first request. Logging and
// capturing can therefore come in either order and still meet in one frame.
FrameSnapshot& SimulationDebugger::GetFrame(int32_t tick)
{
    auto& map = useSecondary ? secondaryFrames : frames;
    auto [it, added] = map.try_emplace(tick);
    if (added)
        it->second.tick = static_cast<uint16_t>(tick);
    return it->second;
}

// Throws on a null unit or a missing probe, so with tracked units and no probe set RecordTick
// fails at its first unit.
UnitSnapshot SimulationDebugger::CaptureUnit(SimUnit unit)
{
    if (unit == nullptr || g_Probe == nullptr)
        throw std::invalid_argument("SimulationDebugger: no unit or no unit probe");
    UnitSnapshot s = g_Probe->Capture(unit);
    // Worth a warning only; the snapshot is still kept.
    if (s.abilityText.empty())
        Warn(s.name + " has no ability set");
    // Seed and draw count are taken from the random source here, whatever the probe filled in.
    s.randomSeed = static_cast<uint32_t>(SimRandomSource::GetSeed());
    s.randomCalls = SimRandomSource::GetDrawCount();
    return s;
}

// The draw count in front shows how far the random sequence had run: if two runs log the same text
// with different counts, they parted before that line. Outside a recording the line goes to the
// loose list.
void SimulationDebugger::Log(const std::string& text)
{
    if (!kSimulationDebugger)
        return;
    const std::string line = "[" + std::to_string(SimRandomSource::GetDrawCount()) + "] " + text;
    if (recording)
        GetFrame(GameTime::GetSimTime().GetTick()).lines.push_back(line);
    else
        looseLines.push_back(line);
}

// Takes the tick from the caller and adds no draw count, so text can be filed under a tick other
// than the current one.
void SimulationDebugger::LogAt(int32_t tick, const std::string& text)
{
    if (!kSimulationDebugger)
        return;
    if (recording)
        GetFrame(tick).lines.push_back(text);
    else
        looseLines.push_back(text);
}

// Kept apart from the frames and also collected while nothing is recorded; End writes these lines
// to a file of their own. "hit" at tick 340 after 12 draws becomes "[12] hit @340".
void SimulationDebugger::Trace(const std::string& text)
{
    if (!kSimulationDebugger)
        return;
    traceLines.push_back("[" + std::to_string(SimRandomSource::GetDrawCount()) + "] " + text + " @" +
                         std::to_string(GameTime::GetSimTime().GetTick()));
}

// Neither null nor duplicates are filtered. A unit added twice is captured twice per tick, and a
// null one makes the next capture throw.
void SimulationDebugger::AddUnit(SimUnit unit)
{
    if (!kSimulationDebugger)
        return;
    units.push_back(unit);
    Warn("SimulationDebugger: tracked units " + std::to_string(units.size()));
}

void SimulationDebugger::RemoveUnit(SimUnit unit)
{
    if (!kSimulationDebugger)
        return;
    for (auto it = units.begin(); it != units.end(); ++it)
        if (*it == unit)
        {
            units.erase(it);
            // Erasing invalidates the iterator, so the loop must stop here. Only the first match
            // goes: a unit added twice is still tracked once afterwards.
            break;
        }
    Warn("SimulationDebugger: tracked units " + std::to_string(units.size()));
}

void SimulationDebugger::ClearUnits()
{
    if (!kSimulationDebugger)
        return;
    units.clear();
    Warn("SimulationDebugger: tracked units 0");
}

void SimulationDebugger::Check(MismatchKind kind, int32_t a, int32_t b)
{
    // The casts pick the 64-bit overload; without them this call would resolve to itself and never
    // return.
    Check(kind, static_cast<int64_t>(a), static_cast<int64_t>(b));
}

void SimulationDebugger::Check(MismatchKind kind, int64_t a, int64_t b)
{
    if (a == b)
        return;
    // Kinds are single bits and accumulate, so one report can name several differences. Equal
    // values never clear an earlier one.
    mismatchMask |= static_cast<uint32_t>(kind);
    mismatch = true;
}

void SimulationDebugger::CheckVector(MismatchKind kind, const FixedVector3& a, const FixedVector3& b)
{
    // Compared on raw values, so a difference of one unit in the last place counts.
    if (a.x.raw != b.x.raw || a.y.raw != b.y.raw || a.z.raw != b.z.raw)
    {
        mismatchMask |= static_cast<uint32_t>(kind);
        mismatch = true;
    }
}

// Must mirror Read in order and width. With the debugger off neither side touches the stream, so
// writer and reader need the same setting. The mask is not carried.
void SimulationDebugger::Write(GameBinaryWriter& writer)
{
    if (!kSimulationDebugger)
        return;
    writer.WriteByte(mismatch ? 1 : 0);
    writer.WriteInt32(lastTick);
}

void SimulationDebugger::Read(GameBinaryReader& reader)
{
    if (!kSimulationDebugger)
        return;
    // A mismatch read as true stops further capture, and a false one allows it again. A lower
    // lastTick lets later ticks be captured anew into their existing frames.
    mismatch = reader.ReadByte() != 0;
    lastTick = reader.ReadInt32();
}

std::string SimulationDebugger::FormatMarker(int32_t value)
{
    return "--- " + std::to_string(value) + " ---\n";
}

// Each logged line becomes a full line that repeats the head, so it can be searched or compared on
// its own. The units follow on one closing line, which is written even without units. The three
// digits after "paused" are game clock, simulation time and input pause: 010 means only the
// simulation was paused.
void SimulationDebugger::AppendFrame(const FrameSnapshot& frame, std::string& out)
{
    // Written straight into the report: a minute of frames is 3,600 of these.
    std::string head = "tick ";
    AppendInt(head, frame.tick);
    head += " rnd ";
    AppendInt(head, frame.randomCalls);
    head += " paused ";
    head += frame.clockPaused ? '1' : '0';
    head += frame.simPaused ? '1' : '0';
    head += frame.secondaryPaused ? '1' : '0';
    for (const std::string& line : frame.lines)
    {
        out += head;
        out += " | ";
        out += line;
        out += '\n';
    }
    out += head;
    for (const UnitSnapshot& u : frame.unitStates)
    {
        out += " # ";
        // Team values are printed only when the probe flagged them; otherwise the unit starts with
        // its name.
        if (u.dataFlag)
        {
            out += "team ";
            AppendInt(out, u.teamValueA);
            out += ' ';
            AppendInt(out, u.teamValueB);
            out += ' ';
        }
        out += u.name;
        out += ' ';
        out += u.abilityText;
        out += " clip ";
        AppendInt(out, u.clipId);
        out += ':';
        AppendInt(out, u.clipValue);
        out += " cond ";
        AppendInt(out, u.conditionFlags);
        out += " pos ";
        AppendInt(out, u.position.x.raw);
        out += ',';
        AppendInt(out, u.position.y.raw);
        out += ',';
        AppendInt(out, u.position.z.raw);
        out += " face ";
        AppendInt(out, u.facing);
        out += " cnt ";
        AppendInt(out, u.counterA);
        out += ' ';
        AppendInt(out, u.counterB);
        out += ' ';
        AppendInt(out, u.counterC);
        out += " state ";
        AppendInt(out, u.stateWord);
    }
    out += '\n';
}

// Loose lines come first, then the frames from fromTick to toTick, both included. Ticks up to
// kHiddenTicks are left out even when fromTick is lower.
std::string SimulationDebugger::DumpFrames(int32_t fromTick, int32_t toTick)
{
    std::string out;
    out.reserve(kReportCapacity);
    for (const std::string& line : looseLines)
        Line(out, line);
    // Walk the recorded ticks, not every number in the range.
    for (auto it = frames.lower_bound(std::max(fromTick, kHiddenTicks + 1)); it != frames.end() && it->first <= toTick;
         ++it)
        AppendFrame(it->second, out);
    out += '\n';
    return out;
}

// Unlike DumpFrames this has no hidden ticks. With useSecondary off only the heading and loose
// lines come out.
std::string SimulationDebugger::DumpSecondaryFrames(int32_t fromTick, int32_t toTick)
{
    std::string out;
    out.reserve(kReportCapacity);
    Line(out, "");
    Line(out, "secondary frames");
    for (const std::string& line : looseLines)
        Line(out, line);
    if (useSecondary)
        for (auto it = secondaryFrames.lower_bound(fromTick); it != secondaryFrames.end() && it->first <= toTick; ++it)
            AppendFrame(it->second, out);
    return out;
}

// Puts the values of both snapshots side by side without marking which differ; the reader
// compares.
std::string SimulationDebugger::CompareUnits(const UnitSnapshot& a, const UnitSnapshot& b)
{
    std::string out;
    Line(out, "seed " + std::to_string(a.randomSeed) + " / " + std::to_string(b.randomSeed));
    Line(out, "random calls " + std::to_string(a.randomCalls) + " / " + std::to_string(b.randomCalls));
    Line(out, "position " + Vec(a.position) + " / " + Vec(b.position));
    Line(out, "facing " + std::to_string(a.facing) + " / " + std::to_string(b.facing));
    Line(out, "team value " + std::to_string(a.teamValueA) + " / " + std::to_string(b.teamValueA));
    return out;
}

// Header, tracked units, mismatch section, note and frames, in that order. The unit comparison
// needs both snapshots, and End passes null for them, so its reports go without it.
std::string SimulationDebugger::BuildReport(int32_t fromTick, int32_t mismatchTick, int32_t otherTick,
                                            const UnitSnapshot* unitA, const UnitSnapshot* unitB, bool secondary)
{
    std::string out;
    out.reserve(kReportCapacity);
    Line(out, "label " + label);
    Line(out, "seed " + std::to_string(SimRandomSource::GetSeed()));
    Line(out, "id " + std::to_string(idA));
    Line(out, "tick " + std::to_string(GameTime::GetSimTime().GetTick()));
    // Without a probe the units are still listed, with zeros.
    for (SimUnit unit : units)
        Line(out, "unit progress " + std::to_string(g_Probe ? g_Probe->ProgressValue(unit) : 0) + " index " +
                      std::to_string(g_Probe ? g_Probe->IndexValue(unit) : 0));
    // Decided by the mask, not by the mismatch flag: a flag that came in through Read alone opens
    // no mismatch section.
    if (mismatchMask != 0)
    {
        Line(out, "mismatch tick " + std::to_string(mismatchTick));
        Line(out, "mismatch " + MismatchText(mismatchMask));
        if (unitA != nullptr && unitB != nullptr)
        {
            Line(out, "");
            Line(out, "units compared");
            out += CompareUnits(*unitA, *unitB);
        }
    }
    Line(out, "");
    Line(out, note);
    Line(out, "");
    Line(out, "other tick " + std::to_string(otherTick));
    Line(out, "");
    // With a mismatch the frames end at its tick, so the last lines show the state just before the
    // runs parted. Otherwise they go up to the current tick.
    const int32_t last = mismatchMask != 0 ? mismatchTick : GameTime::GetSimTime().GetTick();
    out += secondary ? DumpSecondaryFrames(fromTick, last) : DumpFrames(fromTick, last);
    return out;
}

// Builds a name from label, ids, mismatch kinds, time and sequence number. The folder must already
// exist, and an empty setting means the working directory.
void SimulationDebugger::WriteReportFile(const std::string& text)
{
    int32_t ms = 0;
    const std::tm now = LocalNow(ms);
    std::string mask = MismatchText(mismatchMask);
    // Some file systems do not allow '|' in names.
    for (char& c : mask)
        if (c == '|')
            c = '+';
    char time[32];
    std::snprintf(time, sizeof time, "%02d%02d-%03d", now.tm_hour, now.tm_min, ms);
    // The sequence number keeps the files of one End (and of one millisecond) apart.
    const std::string name = label + "_" + std::to_string(idA) + "_" + std::to_string(idB) + "_" + mask + "_" + time +
                             "_" + std::to_string(++g_FileSequence);
    std::string folder = reportFolder;
    if (folder.empty())
        folder = ".";
    const std::string path = folder + "/" + name + kReportSuffix;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file)
        throw std::runtime_error("SimulationDebugger: cannot write " + path);
    // Listed only after the write was accepted, so a failed one leaves no entry.
    writtenFiles.push_back(path);
}

// Compresses the text through a temporary file, as the archive is opened by path here, and returns
// the archive's bytes.
std::vector<uint8_t> ZipOneEntry(const std::string& entryName, const std::string& data)
{
    char path[] = "/tmp/zz-simreport-XXXXXX";
    // mkstemp creates the file under a unique name and leaves it open. Only the name is needed, so
    // the descriptor is closed and minizip reopens the path.
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("SimulationDebugger: no temporary archive");
    close(fd);
    // Deletes the temporary file on every way out from here, the throwing ones included.
    struct Remove
    {
        const char* p;
        ~Remove() { std::remove(p); }
    } remove{path};
    zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
    if (zip == nullptr)
        throw std::runtime_error("SimulationDebugger: cannot open the archive");
    int32_t ms = 0;
    const std::tm now = LocalNow(ms);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(now.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(now.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(now.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(now.tm_mday);
    // minizip counts months from 0, as std::tm does, but wants the full year, hence 1900 added
    // only below.
    info.tmz_date.tm_mon = static_cast<uInt>(now.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(now.tm_year + 1900);
    bool ok = zipOpenNewFileInZip64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 3,
                                    data.size() >= 0xffffffffu) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    // The close calls stand left of the && so that they run even after a failed step; the other
    // way round, a failure would leave the archive open.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok)
        throw std::runtime_error("SimulationDebugger: cannot write the archive");
    // Read only after zipClose, which writes the archive's central directory. The bytes are copied
    // into the result before the file is removed.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Archive and inner entry share one name made of pattern, player and local time. The archive is
// also kept in packedArchives, with or without an upload.
void SimulationDebugger::PackReport(const std::string& text, const std::string& pattern)
{
    int32_t ms = 0;
    const std::tm now = LocalNow(ms);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec);
    const std::string player = playerName ? playerName() : std::string("player");
    const std::string name = pattern + "_" + player + "_" + stamp;
    std::vector<uint8_t> bytes = ZipOneEntry(name + kReportSuffix, text);
    // Has to come before the bytes are moved into the list below.
    if constexpr (kSimulationReportUpload)
        Upload(name, bytes);
    packedArchives.emplace_back(name, std::move(bytes));
}

// Builds a multipart form by hand with two parts, the archive's name and its bytes, and sends it
// without waiting for a result here.
void SimulationDebugger::Upload(const std::string& name, const std::vector<uint8_t>& data)
{
    Warn("SimulationDebugger: uploading " + name);
    const std::string boundary = "zzsimreport" + std::to_string(g_FileSequence);
    auto form = std::make_shared<WwwFormBody>();
    auto add = [&](const std::string& text) { form->data.insert(form->data.end(), text.begin(), text.end()); };
    add("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + kNameField + "\"\r\n\r\n" + name + "\r\n");
    add("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + kDataField + "\"\r\n\r\n");
    form->data.insert(form->data.end(), data.begin(), data.end());
    // The line break ahead of the boundary belongs to the delimiter, not to the data, so the
    // archive arrives unchanged. The two trailing dashes close the form.
    add("\r\n--" + boundary + "--\r\n");
    // The header carries the bare boundary; the two leading dashes appear only in the body.
    form->headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    auto request = WwwRequest::Create();
    request->url = uploadUrl;
    request->form = form;
    // The outcome is not reported anywhere.
    if (!uploadCallback)
        uploadCallback = [](WwwStatus, WwwTextResponse&) {};
    WwwRequest::Send<WwwTextResponse>(request, uploadCallback, nullptr);
}

// An empty slot gives -1. A bad index throws, a negative one too, because the cast makes it huge.
// Ids are cut to 16 signed bits, so 40000 comes back as 40000 - 65536 = -25536.
int16_t SimulationDebugger::GetEntryId(const SimSlotHolder& holder, int32_t index)
{
    const ISimSlotEntry* entry = holder.slots.at(static_cast<size_t>(index));
    return entry != nullptr ? static_cast<int16_t>(static_cast<uint16_t>(entry->GetTableId())) : int16_t{-1};
}

// Writes the secondary report if that map is in use, then the main report and the trace lines,
// each to its own file; the trace is not packed. Frames, units and mismatch mask stay readable
// until the next Begin or Reset.
void SimulationDebugger::End()
{
    if (!kSimulationDebugger || !recording)
        return;
    // Cleared first, so a second End returns at once even if writing a file throws.
    recording = false;
    // The last captured tick: with a failed comparison the frames up to it
    // are the ones that show where the runs parted.
    if (useSecondary)
    {
        const std::string text1 = BuildReport(0, lastTick, -1, nullptr, nullptr, true);
        WriteReportFile(text1);
        PackReport(text1, "simsecondary");
    }
    const std::string text2 = BuildReport(0, lastTick, -1, nullptr, nullptr, false);
    WriteReportFile(text2);
    std::string text3;
    text3.reserve(kReportCapacity);
    for (const std::string& line : traceLines)
        Line(text3, line);
    WriteReportFile(text3);
    PackReport(text2, "simreport");
    looseLines.clear();
    traceLines.clear();
}

} // namespace zz::game
