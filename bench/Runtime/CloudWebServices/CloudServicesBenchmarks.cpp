// The event archive against plain file calls in the same binary:
// - 10,000 events queued into blocks of 100 (each block a folder with "e"
//   and "s", written on the service's worker) against writing the same
//   lines into 100 files with fwrite;
// - the dispatcher's archive search over 1,000 expired block folders (list,
//   read each name's time, drop the folder) against a bare readdir of them
//   with the same folder removal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/CloudWebServices/CloudClock.h"
#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/DataDispatcher.h"
#include "Runtime/CloudWebServices/DataProducer.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"

using namespace ZazavEngine::CloudWebService;

namespace
{
// Times two archive jobs of the cloud services, each next to a plain-file version that handles the
// same number of items. Every benchmark works in its own scratch folder, rebuilds its input while
// the timer is paused and deletes the folder after its loop. The two service benchmarks set the
// fixed clock before they create a service object and clear it once the loop is over. The
// scheduler has to be started before work is queued, and it is stopped inside the timed part so
// that the worker's share is counted.
const int kEvents = 10000;
const int kPerBlock = 100;
const int kFolders = 1000;
// Both the fixed clock and the names from MakeExpiredFolders derive from this value, so the
// folders' age does not depend on the machine's date.
const int64_t kNow = 1767000000;
int64_t FixedNow()
{
    return kNow;
}

// Sets up the file system on the first call only. mkdtemp writes the unique suffix into the array
// it is given, so the template must be a writable local and not a string literal.
std::string MakeScratch()
{
    static bool fileSystem = false;
    if (!fileSystem)
    {
        CreateFileSystem();
        fileSystem = true;
    }
    char folder[] = "/tmp/zz-bench-cloud-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    return folder;
}

std::string EventText(int i)
{
    return "{\"name\":\"bench\",\"n\":" + std::to_string(i) + ",\"value\":12.5}";
}

void BM_QueueEventsIntoBlocks(benchmark::State& state)
{
    const std::string root = MakeScratch();
    SetCloudClock(&FixedNow);
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string archive = root + "/ArchivedEvents";
        // Clears the blocks of the previous iteration, so that each one starts on an empty
        // archive.
        DeleteFile(archive);
        CreateDirectoryRecursive(archive);
        CloudJobScheduler scheduler;
        scheduler.Start();
        DataProducer producer;
        producer.Init(archive, &scheduler);
        producer.StartSession("{\"session\":1}", kPerBlock, 3600);
        state.ResumeTiming();
        for (int i = 0; i < kEvents; ++i)
        {
            QueuedEventRecord* e = NewEventRecord(EventText(i));
            producer.QueueEvent(e);
            // Gives up this loop's own hold on the record; e must not be used after this.
            ReleaseEventRecord(e);
        }
        // Kept inside the timed part: without it the loop would measure the queueing but not all
        // of the writing.
        scheduler.Stop(); // every block written
        producer.Reset();
    }
    SetCloudClock(nullptr);
    DeleteFile(root);
    // Counts events, 10,000 per iteration, so the rate compares directly with the one from
    // BM_FwriteSameLines.
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(BM_QueueEventsIntoBlocks)->Unit(benchmark::kMillisecond);

void BM_FwriteSameLines(benchmark::State& state)
{
    const std::string root = MakeScratch();
    for (auto _ : state)
    {
        state.PauseTiming();
        DeleteFile(root + "/plain");
        CreateDirectoryRecursive(root + "/plain");
        state.ResumeTiming();
        for (int b = 0; b < kEvents / kPerBlock; ++b)
        {
            const std::string folder = root + "/plain/" + std::to_string(b);
            mkdir(folder.c_str(), 0755);
            FILE* e = std::fopen((folder + "/e").c_str(), "wb");
            for (int i = 0; i < kPerBlock; ++i)
            {
                // Numbers run on across blocks: b = 2 and i = 5 give event 205, so the 100 folders
                // together hold events 0 to 9999 once each.
                const std::string line = EventText(b * kPerBlock + i) + "\n";
                std::fwrite(line.data(), 1, line.size(), e);
            }
            std::fclose(e);
            FILE* s = std::fopen((folder + "/s").c_str(), "wb");
            std::fputs("{\"session\":1}", s);
            std::fclose(s);
        }
    }
    DeleteFile(root);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(BM_FwriteSameLines)->Unit(benchmark::kMillisecond);

// 1,000 block folders a day old, each with "e" and "s".
void MakeExpiredFolders(const std::string& archive)
{
    CreateDirectoryRecursive(archive);
    for (int i = 0; i < kFolders; ++i)
    {
        // The seconds are shifted up by five decimal digits to make room for i: 1767000000 - 86400
        // = 1766913600, so folder 7 is named 176691360000007.00001234. With i below 1,000 the
        // names stay unique and the seconds stay intact.
        const std::string folder =
            archive + "/" + std::to_string(uint64_t(kNow - 86400) * 100000 + uint64_t(i)) + ".00001234";
        mkdir(folder.c_str(), 0755);
        for (const char* name : {"/e", "/s"})
            if (FILE* f = std::fopen((folder + name).c_str(), "wb"))
            {
                std::fputs("{}\n", f);
                std::fclose(f);
            }
    }
}

void BM_ArchiveSearchDropsExpiredFolders(benchmark::State& state)
{
    const std::string root = MakeScratch();
    const std::string archive = root + "/ArchivedEvents";
    SetCloudClock(&FixedNow);
    char buffer[2048];
    DispatchConfig config;
    // An hour, well under the folders' age of 86,400 seconds, so every folder counts as expired.
    config.expirySeconds = 3600;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The search removes what it finds, so the full set has to be made again for each
        // iteration.
        MakeExpiredFolders(archive);
        CloudJobScheduler scheduler;
        scheduler.Start();
        DataDispatcher dispatcher;
        dispatcher.Init(archive, buffer, sizeof buffer, &scheduler);
        state.ResumeTiming();
        dispatcher.Run(&config); // the search, on the worker
        // The timer must still run here, because the search may not be finished when Run returns.
        scheduler.Stop();
        state.PauseTiming();
        dispatcher.Halt();
        // The timer has to be running again when the iteration ends, since the next one opens with
        // PauseTiming.
        state.ResumeTiming();
    }
    SetCloudClock(nullptr);
    DeleteFile(root);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFolders);
}
BENCHMARK(BM_ArchiveSearchDropsExpiredFolders)->Unit(benchmark::kMillisecond);

void BM_ReaddirSameFolders(benchmark::State& state)
{
    const std::string root = MakeScratch();
    const std::string archive = root + "/ArchivedEvents";
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeExpiredFolders(archive);
        state.ResumeTiming();
        DIR* dir = opendir(archive.c_str());
        while (dirent* entry = readdir(dir))
        {
            // Skips "." and ".."; the block names start with a digit and so pass.
            if (entry->d_name[0] == '.')
                continue;
            const std::string folder = archive + "/" + entry->d_name;
            // rmdir removes only empty folders, so both files have to go first.
            unlink((folder + "/e").c_str());
            unlink((folder + "/s").c_str());
            rmdir(folder.c_str());
        }
        closedir(dir);
    }
    DeleteFile(root);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFolders);
}
BENCHMARK(BM_ReaddirSameFolders)->Unit(benchmark::kMillisecond);
} // namespace
