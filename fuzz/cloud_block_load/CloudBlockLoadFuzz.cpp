// Bytes as an event archive on disk: block folders with fuzzed names and
// fuzzed "e", "s", "g" and "d" files (truncated, binary, long, missing).
// Every folder must load or be deleted: the dispatcher, over a client that
// accepts everything, leaves the archive empty, and no loaded event holds a
// line end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/DataBlock.h"
#include "Runtime/CloudWebServices/DataDispatcher.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"

using namespace ZazavEngine::CloudWebService;

namespace
{
// Each input becomes one to four block folders in a temporary archive. The folders are first tried
// one by one through DataBlock, where a line end in a loaded event traps, and then handed to a
// DataDispatcher that sends to the client below. Reader gives out the input bytes in order, so the
// order of reads in the entry function decides what each byte means. The client completes a
// request only in Update, which the entry function never calls itself, so progress depends on the
// dispatcher driving it.
class AcceptingClient : public RestClient<WWWRestHeaderMap>
{
public:
    void Reset() override
    {
        pending = false;
        if (m_Downloader != nullptr)
            m_Downloader->ResetState();
    }
    bool Get() override { return Post(); }
    bool Post() override
    {
        Reset();
        // The body must be what the headers say it is.
        if (m_Body == nullptr && m_BodyLength != 0)
            __builtin_trap();
        pending = true;
        return true;
    }
    bool IsDone() override { return !pending; }
    IRestClient* GetClient() override { return this; }
    bool IsAvailable() override { return true; }
    void Update() override
    {
        if (!pending || m_Downloader == nullptr)
            return;
        // Cleared before the callback, so a request posted from inside OnSucceeded would stay
        // pending.
        pending = false;
        m_Downloader->OnSucceeded();
    }
    int32_t GetStatusCode() override { return 200; }

private:
    const WWWRestHeaderMap& EvaluatedResponseHeaders() override { return none; }
    WWWRestHeaderMap none;
    bool pending = false;
};

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Past the end this gives 0, so a short input still builds a full case: an empty one makes 1 +
    // 0 % 4 = 1 folder of kind 0 with no files in it.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(size_t n)
    {
        // at never passes size, so size - at cannot wrap; asking for 200 bytes with 30 left gives
        // 30.
        n = n < size - at ? n : size - at;
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

const std::string& Archive()
{
    // Made once per process and shared by all runs, which is why the entry function empties the
    // archive first.
    static const std::string path = []
    {
        CreateFileSystem();
        char folder[] = "/tmp/zz-fuzz-cloud-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        return std::string(folder) + "/ArchivedEvents";
    }();
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& archive = Archive();
    DeleteFile(archive);
    CreateDirectoryRecursive(archive);
    Reader in{data, size};
    const int folders = 1 + in.Byte() % 4;
    std::set<std::string> names;
    for (int f = 0; f < folders; ++f)
    {
        const uint8_t kind = in.Byte();
        std::string name;
        switch (kind % 4)
        {
        case 0: name = std::to_string(1767000000ull * 100000 + f) + ".0000abcd"; break;
        case 1: name = "not-a-number-" + std::to_string(f); break;
        case 2: name = "99999999999999999999999." + std::to_string(f); break;
        default: name = std::to_string(in.Byte()) + "." + std::to_string(f); break;
        }
        if (!names.insert(name).second)
            continue;
        const std::string folder = archive + "/" + name;
        CreateDirectoryRecursive(folder);
        const uint8_t files = in.Byte();
        const size_t length = in.Byte();
        // Taken even when bit 0 leaves "e" unwritten, so later bytes keep their place. Each repeat
        // turns n bytes into 2n + 1: 255 grows to 4095 in four passes, and an empty text becomes
        // 15 line ends.
        std::string events = in.Bytes(length);
        // Bit 5 repeats the events to a long file (lines across many chunks).
        if ((files & 32) != 0)
            for (int i = 0; i < 4 && events.size() < (1u << 13); ++i)
                events += events + "\n";
        if ((files & 1) != 0)
            WriteFile(folder + "/e", events);
        if ((files & 2) != 0)
            WriteFile(folder + "/s", in.Bytes(in.Byte()));
        if ((files & 4) != 0)
            WriteFile(folder + "/g", in.Bytes(in.Byte() % 8));
        if ((files & 8) != 0)
            WriteFile(folder + "/d", "");
    }
    char buffer[64];
    for (const std::string& name : names)
    {
        DataBlock block;
        block.folder = archive;
        if (block.Load(name, buffer, sizeof buffer))
            for (const QueuedEventRecord* e : block.events)
                if (e->text.find('\n') != std::string::npos)
                    __builtin_trap();
    }

    CloudJobScheduler scheduler;
    scheduler.Start();
    AcceptingClient client;
    DispatchConfig config;
    config.maxEventsPerRequest = 1 + int32_t(in.Byte() % 3);
    config.format = 1 + in.Byte() % 3;
    config.continuousLimit = 0;
    config.expirySeconds = 0;
    // Declared last, so it is destroyed before the client, config, scheduler and buffer it was
    // given pointers to.
    DataDispatcher dispatcher;
    dispatcher.SetRestClient(&client);
    dispatcher.Init(archive, buffer, sizeof buffer, &scheduler);
    // Being idle ends the loop only from frame 3 on, so at least three ticks run even if the
    // dispatcher reports idle at once.
    dispatcher.Run(&config);
    // A frame a request: as many as the blocks hold events, and a margin.
    for (int frame = 0; frame < 200000 && !(dispatcher.IsIdle() && frame > 2); ++frame)
    {
        scheduler.Stop();
        scheduler.Start();
        dispatcher.Tick();
    }
    dispatcher.Halt();
    scheduler.Stop();
    std::set<std::string> left;
    GetFolderContents(archive, left, kFolderContentsRelativeToBase, archive);
    // Leftovers trap only if no failed delete was recorded, so a folder that could not be removed
    // is not taken for a forgotten block.
    if (!left.empty() && dispatcher.GetDeleteFailures().empty())
        __builtin_trap();
    return 0;
}
