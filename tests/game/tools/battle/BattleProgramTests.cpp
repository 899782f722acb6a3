// The headless battle program's start file, read back from what the run's
// writer produces, refused when it is not one; and the program itself on
// the sample data: the replay reaches the direct start's login callback
// with the recorded entry and repeats itself exactly, and bad input ends
// it with one clear line and a non-zero status.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "game/combat/autoinput/AutoInputController.h"
#include "game/data/JsonValue.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/root/RunBattle.h"
#include "game/flow/root/RunSwitches.h"
#include "game/tools/battle/StartFile.h"
#include "tests/support/scratch/ScratchFolder.h"

// Checks the start file's parser inside the test process, and the battle program as a child
// process run through the shell. Start files are made with the run's own writer, then parsed
// directly or handed to the program together with a data folder built in a scratch folder. The
// child is judged by its exit status, its merged output and the hash files it writes, so most
// checks look for a line of text. A full replay needs the data folder and a seeded start file
// before the program is started.
extern const char* const kBattleProgram;
extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
using namespace zz::game;

// The start data the run's server answers with.
JsonObjectRef Profile(int32_t current = 0)
{
    JsonObjectRef entry = JsonObject::Make();
    entry->Set(u"kind", JsonValue(1));
    // These ids must equal the entry that RunWriterText passes, since the parser compares the two
    // and refuses a file where they differ.
    entry->Set(u"ids", JsonValue(JsonArray::Make({JsonValue(0), JsonValue(3), JsonValue(5)})));
    JsonObjectRef data = JsonObject::Make();
    data->Set(u"level", JsonValue(1));
    // This is an index into the entries below; with one entry in the list, 0 is the index that
    // names it.
    data->Set(u"currentEntry", JsonValue(current));
    data->Set(u"entries", JsonValue(JsonArray::Make({JsonValue(entry)})));
    return data;
}

std::string RunWriterText(std::optional<int32_t> seed, const JsonObjectRef& profile = Profile())
{
    return RunSwitches::StartFileText(seed, {0, 3, 5}, profile);
}

// The start data the run's game server answers with (its own profile).
JsonObjectRef ServerProfile()
{
    // runpy loads the server script under a name other than __main__, so a block guarded by that
    // name does not run. Its profile function is then called and the result printed as JSON. With
    // -c, sys.argv[1] is the script path given after the code.
    const std::string command = "python3 -c 'import json, runpy, sys; "
                                "print(json.dumps(runpy.run_path(sys.argv[1])[\"profile\"](20, [])))' '" +
                                std::string(kGameServerScript) + "'";
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    const JsonValue value = JsonText::Deserialize(TextView(FromUtf8(text)));
    // A value that is not an object becomes null, and the callers assert on that before they write
    // a start file from it.
    return value.Kind() == JsonKind::Object ? value.AsObject() : nullptr;
}

TEST(StartFileTest, ReadsBackWhatTheRunWrites)
{
    // An ordinary seed, the lowest one an int32_t can hold, and none at all, which has to read
    // back as absent and not as 0.
    for (std::optional<int32_t> seed :
         {std::optional<int32_t>(7), std::optional<int32_t>(INT32_MIN), std::optional<int32_t>()})
    {
        StartFile file;
        std::string error;
        ASSERT_TRUE(StartFile::Parse(RunWriterText(seed), "f", file, error)) << error;
        EXPECT_EQ(file.seed, seed);
        EXPECT_EQ(file.entry, (std::array<int32_t, 3>{0, 3, 5}));
        ASSERT_NE(file.startData, nullptr);
        EXPECT_NE(file.startData->Find(u"entries"), nullptr);
    }
}

TEST(StartFileTest, RefusesWhatIsNotAStartFileNamingWhy)
{
    // A correct start data fragment, spliced into the cases about the seed and the entry so that
    // each of them has a single thing wrong with it.
    const std::string profile = R"("startData": {"currentEntry": 0, "entries": [{"ids": [0, 3, 5]}]})";
    struct Case
    {
        std::string text;
        const char* error;
    };
    // The seed 4294967296 is 2 to the power of 32: cut to 32 bits it would pass as 0, so the range
    // has to be checked before the value is narrowed.
    const Case cases[] = {
        {"", StartFile::kNotJson},
        {"{", StartFile::kNotJson},
        {"[1, 2, 3]", StartFile::kNotJson},
        {"\"text\"", StartFile::kNotJson},
        {R"({"seed": "7", "entry": [0, 3, 5], )" + profile + "}", StartFile::kBadSeed},
        {R"({"seed": 4294967296, "entry": [0, 3, 5], )" + profile + "}", StartFile::kBadSeed},
        {R"({"seed": 1.5, "entry": [0, 3, 5], )" + profile + "}", StartFile::kBadSeed},
        {R"({"entry": [0, 3], )" + profile + "}", StartFile::kBadEntry},
        {R"({"entry": [0, 3, "5"], )" + profile + "}", StartFile::kBadEntry},
        {R"({"entry": {"a": 1}, )" + profile + "}", StartFile::kBadEntry},
        {R"({)" + profile + "}", StartFile::kBadEntry},
        {R"({"entry": [0, 3, 5]})", StartFile::kBadStartData},
        {R"({"entry": [0, 3, 5], "startData": [1]})", StartFile::kBadStartData},
        {R"({"entry": [0, 3, 5], "startData": null})", StartFile::kBadStartData},
        // The start data decides the battle: a file naming another entry lies.
        {R"({"entry": [0, 3, 6], )" + profile + "}", StartFile::kEntryMismatch},
        {R"({"entry": [0, 3, 5], "startData": {"currentEntry": 1, "entries": [{"ids": [0, 3, 5]}]}})",
         StartFile::kEntryMismatch},
        {R"({"entry": [0, 3, 5], "startData": {"currentEntry": 0, "entries": [{"ids": [0, 3]}]}})",
         StartFile::kEntryMismatch},
    };
    for (const Case& c : cases)
    {
        StartFile file;
        std::string error;
        EXPECT_FALSE(StartFile::Parse(c.text, "the-file", file, error)) << c.text;
        // The message is the reason followed directly by the name handed to Parse, and the whole
        // text is compared, so a changed wording must change the constant too.
        EXPECT_EQ(error, std::string(c.error) + "the-file") << c.text;
    }
    StartFile file;
    std::string error;
    EXPECT_FALSE(StartFile::Read("/nonexistent/start.json", file, error));
    EXPECT_EQ(error, std::string(StartFile::kMissing) + "/nonexistent/start.json");
}

// The status stays -1 when the program could not be started or ended by a signal, which no
// expected exit status equals.
struct ProgramRun
{
    int status = -1;
    std::string output;
};

// Inside single quotes the shell knows no escape, so a quote closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. Spaces and other special characters pass
// unchanged.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ProgramRun Start(const std::string& arguments, const std::string& environment = "")
{
    ProgramRun run;
    // The error stream is merged into the pipe, so error lines and sanitizer reports end up in the
    // output too. The arguments go in as they are, so callers quote each path themselves.
    const std::string command = environment + " " + Quote(kBattleProgram) + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    // Read to the end before pclose: a child with much to say would otherwise block on a full pipe
    // or die writing to a closed one.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so callers that need its content
    // check for that.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output's line that starts with `prefix`; empty when none does.
std::string LineOf(const std::string& output, const std::string& prefix)
{
    const size_t at = output.find(prefix);
    // On a last line without a newline the second find gives npos, the count becomes huge, and
    // substr stops at the end of the output.
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

class BattleProgramTest : public ::testing::Test
{
protected:
    // The run's data: level0 with the game's root, its launch context and
    // the table files, as scripts/run writes them.
    std::string MakeData()
    {
        const std::string data = scratch.File("Zazav.app/Data");
        // The steps are chained with &&, so a failure in an early one skips the rest and shows in
        // the status checked below.
        const std::string write = "mkdir -p " + Quote(scratch.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                                  " --server http://127.0.0.1:9/ " + Quote(data) + " >/dev/null 2>&1 && " +
                                  Quote(kTableProgram) + " " + Quote(data) + " >/dev/null 2>&1";
        // An EXPECT, because ASSERT returns without a value and so cannot be used in a function
        // that returns a string.
        EXPECT_EQ(std::system(write.c_str()), 0) << write;
        return data;
    }
    std::string WriteStartFile(const std::string& text, const std::string& name = "start.json")
    {
        const std::string path = scratch.File(name);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a program is started on it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static void ExpectNoFault(const ProgramRun& run)
    {
        // The reports are looked for by their text because undefined behaviour reports can let the
        // program go on and still end with status 0.
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    }
    ScratchFolder scratch{"zz-battle-program"};
};

TEST_F(BattleProgramTest, BadSwitchesOrAnUnusableStartFileEndWithOneLineAndStatusTwo)
{
    // No data is written to this folder in this test: the switches and the start file are refused
    // first, with status 2, before the missing level0 would end the program with status 1.
    const std::string data = scratch.File("Data");
    struct Case
    {
        std::string arguments;
        std::string line;
    };
    // The initialisers run in order, so seven.json, written for the case about the missing hash
    // file, is there for the later cases that name it. The last case spells one path in two ways,
    // which a plain comparison of the texts would miss.
    const Case cases[] = {
        {"", "usage: zazav_battle"},
        {"-data " + Quote(data), "usage: zazav_battle"},
        {"-data " + Quote(data) + " -start-file x -colour red", "zazav_battle: unknown switch \"-colour\""},
        {"-data " + Quote(data) + " -start-file x -frames 0", "zazav_battle: -frames wants a positive frame count"},
        {"-data " + Quote(data) + " -start-file " + Quote(scratch.File("none.json")),
         "zazav_battle: cannot read the start file "},
        {"-data " + Quote(data) + " -start-file " + Quote(WriteStartFile("{\"seed\": 7,")),
         "zazav_battle: the start file is not a JSON object: "},
        // Without its seed the battle would be another than the run's.
        {"-data " + Quote(data) + " -start-file " + Quote(WriteStartFile(RunWriterText(std::nullopt), "seedless.json")),
         "zazav_battle: the start file " + scratch.File("seedless.json") + " names no seed"},
        {"-data " + Quote(data) + " -start-file " + Quote(WriteStartFile(RunWriterText(7), "seven.json")) +
             " -expect " + Quote(scratch.File("none.txt")),
         "zazav_battle: cannot read the expected hash file " + scratch.File("none.txt")},
        {"-data " + Quote(data) + " -start-file " + Quote(scratch.File("seven.json")) + " -seeds 1-2 -expect x",
         "zazav_battle: -seeds plays its own seeds"},
        {"-data " + Quote(data) + " -start-file " + Quote(scratch.File("seven.json")) + " -expect " +
             Quote(scratch.File("seven.json")) + " -hash-file " + Quote(scratch.File("./seven.json")),
         "zazav_battle: -hash-file and -expect name one file"},
    };
    for (const Case& c : cases)
    {
        const ProgramRun run = Start(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.arguments << "\n" << run.output;
        ExpectNoFault(run);
    }
}

TEST_F(BattleProgramTest, AFolderWithoutLevel0IsNamedAndStatusOne)
{
    const ProgramRun run =
        Start("-data " + Quote(scratch.File("Data")) + " -start-file " + Quote(WriteStartFile(RunWriterText(7))));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("zazav_battle: no level0 in the data folder " + scratch.File("Data")), std::string::npos)
        << run.output;
    ExpectNoFault(run);

    // A level0 without the table files: named at once, not after the frames
    // the start is allowed.
    ASSERT_EQ(std::system(("mkdir -p " + Quote(scratch.File("Data")) + " && touch " + Quote(scratch.File("Data/level0")))
                              .c_str()),
              0);
    // An empty level0 is enough to get past the first check, and start.json is still there from
    // the run above.
    const ProgramRun noTables =
        Start("-data " + Quote(scratch.File("Data")) + " -start-file " + Quote(scratch.File("start.json")));
    EXPECT_EQ(noTables.status, 1) << noTables.output;
    EXPECT_NE(noTables.output.find("zazav_battle: no TableData in the data folder " + scratch.File("Data") +
                                   " (zazav_tablegen writes them)\n"),
              std::string::npos)
        << noTables.output;
    EXPECT_EQ(noTables.output.find("after"), std::string::npos) << noTables.output;
}

// The replays run with the leak report on (the sanitizer build): the
// session is freed with its scene, and what lives for the process is freed
// by its static destructors after the memory manager's shut-down. The
// second replay reads a copy of the data under another name and checks its
// hashes against the first's (-expect).
TEST_F(BattleProgramTest, TheReplayPlaysTheRecordedBattleToItsEndTheSameTwice)
{
    const std::string data = MakeData();
    // The new name has a space in it and another parent folder, so a path that found its way into
    // the hashes would make the two replays differ.
    const std::string renamed = scratch.File("Elsewhere/Sample data");
    ASSERT_EQ(std::system(("mkdir -p " + Quote(scratch.File("Elsewhere")) + " && cp -a " + Quote(data) + " " +
                           Quote(renamed))
                              .c_str()),
              0);
    const JsonObjectRef profile = ServerProfile();
    ASSERT_NE(profile, nullptr);
    const std::string start = WriteStartFile(RunWriterText(7, profile));
    ProgramRun runs[2];
    std::string hashes[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string hashFile = scratch.File("hashes" + std::to_string(i) + ".txt");
        // The order of the two runs matters: the second reads hashes0.txt, which the first has
        // just written.
        runs[i] = Start("-data " + Quote(i == 0 ? data : renamed) + " -start-file " + Quote(start) + " -hash-file " +
                        Quote(hashFile) + (i == 0 ? "" : " -expect " + Quote(scratch.File("hashes0.txt"))));
        hashes[i] = ReadAll(hashFile);
        ExpectNoFault(runs[i]);
        EXPECT_EQ(runs[i].status, 0) << runs[i].output;
        // The direct start's login callback chose the recorded entry.
        EXPECT_NE(runs[i].output.find("GameRoot: current entry 0 3 5"), std::string::npos) << runs[i].output;
        // The data folder's bundles load as the run's do: no download
        // raises, and every hit finds its sound.
        EXPECT_EQ(runs[i].output.find("NullReferenceException"), std::string::npos) << runs[i].output.substr(0, 4000);
        EXPECT_EQ(runs[i].output.find("has no hit sound"), std::string::npos) << runs[i].output.substr(0, 4000);
        EXPECT_EQ(runs[i].output.find("Music track not found"), std::string::npos) << runs[i].output.substr(0, 4000);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    // Each tick is one line ended by a newline, so the newlines count the ticks.
    const size_t ticks = static_cast<size_t>(std::count(hashes[0].begin(), hashes[0].end(), '\n'));
    EXPECT_NE(runs[1].output.find("zazav_battle: the replay's " + std::to_string(ticks) + " tick hashes equal " +
                                  scratch.File("hashes0.txt")),
              std::string::npos)
        << runs[1].output;
    // The scratch bundle around the renamed folder goes; the data stays.
    EXPECT_EQ(ReadAll(renamed + "/level0"), ReadAll(data + "/level0"));
    const std::string line = LineOf(runs[0].output, RunBattle::kLinePrefix);
    ASSERT_FALSE(line.empty()) << runs[0].output;
    EXPECT_EQ(LineOf(runs[1].output, RunBattle::kLinePrefix), line);
    // The file ends with the tick the line names, and that tick's hash.
    ASSERT_FALSE(hashes[0].empty());
    // The search starts at size minus 2 to step over the final newline. In "1 a\n2 b\n", of size
    // 8, it finds the newline at 3, so the last line starts at 4 and is 8 - 1 - 4 = 3 long, "2 b".
    // With a single line rfind gives npos, and adding 1 wraps to 0, the right start.
    const size_t lastStart = hashes[0].rfind('\n', hashes[0].size() - 2) + 1;
    const std::string last = hashes[0].substr(lastStart, hashes[0].size() - 1 - lastStart);
    const std::string tick = last.substr(0, last.find(' '));
    const std::string hash = last.substr(last.find(' ') + 1);
    EXPECT_NE(line.find(", " + tick + " ticks, final state hash " + hash), std::string::npos) << line << "\n" << last;
    // The start file stays as the run wrote it: the replay writes none.
    EXPECT_EQ(ReadAll(start), RunWriterText(7, profile));

    // A hash file that parts from the replay's names the first tick that
    // differs with both hashes, and fails; so does one that ends early.
    ASSERT_GT(ticks, 10u);
    std::string tampered = hashes[0];
    // Skips five newlines, so this is the start of the sixth line. With fewer lines the npos plus
    // 1 would wrap back to 0, which the assertion on the tick count rules out.
    const size_t fifth = [&] {
        size_t at = 0;
        for (int n = 0; n < 5; ++n)
            at = tampered.find('\n', at) + 1;
        return at;
    }();
    // A line is the tick, one space and 16 hash characters, so the hash begins right after the
    // space.
    const size_t hashAt = tampered.find(' ', fifth) + 1;
    const std::string real = tampered.substr(hashAt, 16);
    // A 0 becomes 1 and any other character becomes 0, so the hash is changed whatever it was.
    tampered[hashAt] = tampered[hashAt] == '0' ? '1' : '0';
    const std::string tamperedFile = scratch.File("tampered.txt");
    // The extra line gives the file a second difference, its length; the message must still name
    // the earlier one, the changed tick.
    std::ofstream(tamperedFile, std::ios::binary) << tampered << "99999 0000000000000000\n";
    const ProgramRun differs = Start("-data " + Quote(data) + " -start-file " + Quote(start) + " -expect " +
                                     Quote(tamperedFile));
    EXPECT_EQ(differs.status, 1) << differs.output;
    // The tick is the text from the line's start up to the space, which is at hashAt - 1.
    const std::string tamperedTick = tampered.substr(fifth, hashAt - 1 - fifth);
    EXPECT_NE(differs.output.find("zazav_battle: the replay's hashes differ from " + tamperedFile + ": tick " +
                                  tamperedTick +
                                  " differs: expected " + tampered.substr(hashAt, 16) + ", replayed " + real),
              std::string::npos)
        << differs.output;

    // The recorded seed is the engine's: the round's seed follows it.
    const ProgramRun other = Start("-data " + Quote(data) + " -start-file " +
                                       Quote(WriteStartFile(RunWriterText(8, profile))) + " -frames 900");
    const std::string round = LineOf(runs[0].output, LiveMatchSession::kRoundStartedLine);
    // Checked first because LineOf gives an empty string for a missing line, and two missing lines
    // would compare as equal.
    ASSERT_FALSE(round.empty()) << runs[0].output;
    EXPECT_EQ(LineOf(runs[1].output, LiveMatchSession::kRoundStartedLine), round);
    const std::string otherRound = LineOf(other.output, LiveMatchSession::kRoundStartedLine);
    EXPECT_FALSE(otherRound.empty()) << other.output;
    EXPECT_NE(otherRound, round);
}

TEST_F(BattleProgramTest, ItsUsageIsItsHelp)
{
    for (const char* flag : {"-h", "--help"})
    {
        const ProgramRun run = Start(flag);
        EXPECT_EQ(run.status, 0) << flag;
        // A find from the back limited to position 0 tests that the output begins with this text,
        // so nothing may be printed ahead of the usage.
        EXPECT_EQ(run.output.rfind("usage: zazav_battle -data ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("-seeds A-B"), std::string::npos) << run.output;
    }
    // The folder x and the file y need not exist, as the range is refused before either is opened.
    const ProgramRun bad = Start("-data x -start-file y -seeds 5-2");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("zazav_battle: -seeds wants a range A-B of seeds, not \"5-2\""), std::string::npos)
        << bad.output;
}

// A handful of seeds of the run's start: every battle is a fight (both
// sides land hits), the lines come in seed order and the summary counts
// them all.
TEST_F(BattleProgramTest, EachSeedIsAFightAndTheSummaryCountsThem)
{
    const std::string data = MakeData();
    const JsonObjectRef profile = ServerProfile();
    ASSERT_NE(profile, nullptr);
    const std::string start = WriteStartFile(RunWriterText(7, profile));
    // The range replaces the file's own seed, 7. With four jobs the battles can finish in any
    // order, so the order of the lines is something the program has to arrange.
    const ProgramRun run =
        Start("-data " + Quote(data) + " -start-file " + Quote(start) + " -seeds 21-24 -jobs 4");
    ExpectNoFault(run);
    ASSERT_EQ(run.status, 0) << run.output;
    int32_t wins = 0, ends = 0;
    for (int64_t seed = 21; seed <= 24; ++seed)
    {
        const std::string line = LineOf(run.output, "seed " + std::to_string(seed) + ": winner ");
        ASSERT_FALSE(line.empty()) << run.output;
        const size_t hits = line.find("; hits side 0 ");
        ASSERT_NE(hits, std::string::npos) << line;
        // The text "; hits side 0 " is 14 characters long and ", side 1 " is 9, so these offsets
        // land on the numbers; atoi stops at the first character that is not a digit. A changed
        // wording of the line needs new offsets.
        const int side0 = std::atoi(line.c_str() + hits + 14);
        const int side1 = std::atoi(line.c_str() + line.find(", side 1 ", hits) + 9);
        EXPECT_GT(side0, 0) << line;
        EXPECT_GT(side1, 0) << line;
        // LineOf above matches "winner " whoever won, while "winner side" needs a side to be
        // named, so a battle without a winner adds nothing.
        wins += line.find("winner side") != std::string::npos ? 1 : 0;
        // The bool adds 1 when either reason is found, so a total of 4 means that each of the four
        // battles ended for one of these two reasons.
        ends += line.find("end reason defeat") != std::string::npos || line.find("end reason time-up") != std::string::npos;
    }
    EXPECT_EQ(ends, 4);
    EXPECT_LT(run.output.find("seed 21: "), run.output.find("seed 24: "));
    const std::string summary = LineOf(run.output, "4 battles: side 0 won ");
    ASSERT_FALSE(summary.empty()) << run.output;
    // Each starts at -1, a value no count can have, so one that was not filled in stands out.
    int won0 = -1, won1 = -1, none = -1, defeat = -1, timeUp = -1, low = -1, mid = -1, high = -1;
    // sscanf stops at the first text that differs and returns how many numbers it has read, so 8
    // means the whole summary had the expected form.
    ASSERT_EQ(std::sscanf(summary.c_str(), "4 battles: side 0 won %d, side 1 won %d, none %d; defeat %d, time-up %d; "
                                           "hits per battle %d/%d/%d",
                          &won0, &won1, &none, &defeat, &timeUp, &low, &mid, &high),
              8)
        << summary;
    // Ties the summary to the lines above it: the wins counted there must equal the two sides'
    // wins here, and with the battles nobody won they make up all four.
    EXPECT_EQ(won0 + won1, wins);
    EXPECT_EQ(won0 + won1 + none, 4);
    EXPECT_EQ(defeat + timeUp, 4);
    EXPECT_LE(low, mid);
    EXPECT_LE(mid, high);
    // Each side landed at least one hit in each battle, so even the battle with the fewest has 2.
    EXPECT_GT(low, 1);
}
} // namespace
