// The event archive: events grouped into data blocks on the service's
// worker, the block folders on disk ("e", "s", "g"), loading them back, the
// flush timer, and what happens when every slot is held.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/CloudWebServices/CloudClock.h"
#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/DataBlock.h"
#include "Runtime/CloudWebServices/DataProducer.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Math/Hash.h"
#include "tests/support/LogCapture.h"
#include "tests/support/scratch/ScratchFolder.h"

using namespace ZazavEngine::CloudWebService;

namespace
{
int64_t g_Now = 1767000000;
int64_t FakeNow()
{
    return g_Now;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Records the blocks the producer hands over; may hold them as the
// dispatcher does while it sends one.
struct BlockListener : IDataProducerListener
{
    void OnBlockOpened(DataBlock* block) override { opened.push_back(block->name); }
    void OnBlockClosed(DataBlock* block) override
    {
        closed.push_back(block->name);
        if (hold)
            block->inUse = true;
    }
    std::vector<std::string> opened, closed;
    bool hold = false;
};

class EventArchive : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        SetCloudClock(&FakeNow);
        archive = scratch.File("ArchivedEvents");
        ASSERT_TRUE(CreateDirectoryRecursive(archive));
        ASSERT_TRUE(scheduler.Start());
        ASSERT_TRUE(producer.Init(archive, &scheduler));
        producer.SetListener(&listener);
    }
    void TearDown() override
    {
        scheduler.Stop();
        producer.Reset();
        SetCloudClock(nullptr);
        DestroyFileSystem();
    }
    void Queue(const std::string& text, uint32_t flags = 0, int32_t type = 0, const std::string& to = "")
    {
        QueuedEventRecord* record = NewEventRecord(text, flags, type, to);
        EXPECT_TRUE(producer.QueueEvent(record));
        ReleaseEventRecord(record);
    }
    // Every posted job has run; the worker starts again.
    void Drain()
    {
        scheduler.Stop();
        scheduler.Start();
    }
    std::set<std::string> Folders()
    {
        std::set<std::string> names;
        GetFolderContents(archive, names, kFolderContentsRelativeToBase, archive);
        return names;
    }

    ScratchFolder scratch{"zz-cloud-archive"};
    std::string archive;
    CloudJobScheduler scheduler;
    DataProducer producer;
    BlockListener listener;
};
} // namespace

TEST_F(EventArchive, ThreeEventsFillOneBlockFolder)
{
    ASSERT_TRUE(producer.StartSession("{\"session\":1}", 3, 60));
    Queue("{\"a\":1}");
    Queue("{\"a\":2}");
    Queue("{\"a\":3}");
    Drain();
    const std::set<std::string> folders = Folders();
    ASSERT_EQ(folders.size(), 1u);
    const std::string name = *folders.begin();
    // "<id>.<low 32 bits of the header's hash>", the id from the clock.
    uint64_t first = 0x12345678, second = 0x12345678;
    const std::string header = "{\"session\":1}";
    const Hash128Pair hash = ComputeHash128(header.data(), header.size(), &first, &second);
    char expected[64];
    std::snprintf(expected, sizeof expected, ".%08x", unsigned(hash.first & 0xFFFFFFFFu));
    EXPECT_EQ(name.substr(name.find('.')), expected);
    EXPECT_EQ(DataBlock::IdFromName(name) / 100000, uint64_t(g_Now));
    EXPECT_EQ(ReadAll(archive + "/" + name + "/e"), "{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n");
    EXPECT_EQ(ReadAll(archive + "/" + name + "/s"), header);
    EXPECT_FALSE(FileExists(archive + "/" + name + "/g"));
    EXPECT_EQ(listener.closed, std::vector<std::string>{name});
    EXPECT_EQ(producer.GetCurrentBlock(), DataProducer::kNoBlock);
    EXPECT_FALSE(producer.GetBlock(0).taken); // freed: its data stays on disk
}

TEST_F(EventArchive, FlagsCloseOrSaveTheBlockAndSelectorsSplitBlocks)
{
    ASSERT_TRUE(producer.StartSession("h", 10, 60));
    Queue("one", 1); // closes its block at once
    Drain();
    ASSERT_EQ(listener.closed.size(), 1u);
    EXPECT_EQ(ReadAll(archive + "/" + listener.closed[0] + "/e"), "(1)one\n");

    Queue("two", 2); // written at once, the block stays open
    Drain();
    ASSERT_EQ(listener.opened.size(), 1u);
    EXPECT_EQ(listener.closed.size(), 1u);
    EXPECT_EQ(ReadAll(archive + "/" + listener.opened[0] + "/e"), "(2)two\n");

    // A type-2 event after a type-0 one starts a block whose "g" holds "2";
    // a type-3 event gets a block of its own.
    Queue("three");
    Queue("four", 0, 2);
    Queue("five", 0, 3, "http://example.invalid/x");
    Queue("six", 0, 3, "http://example.invalid/x");
    ASSERT_TRUE(producer.Flush());
    Drain();
    ASSERT_EQ(listener.closed.size(), 5u);
    const std::string plain = listener.closed[1], two = listener.closed[2], three = listener.closed[3],
                      again = listener.closed[4];
    EXPECT_EQ(ReadAll(archive + "/" + plain + "/e"), "(2)two\nthree\n");
    EXPECT_EQ(ReadAll(archive + "/" + two + "/g"), "2");
    EXPECT_EQ(ReadAll(archive + "/" + two + "/e"), "four\n");
    EXPECT_EQ(ReadAll(archive + "/" + three + "/g"), "3|http://example.invalid/x");
    EXPECT_EQ(ReadAll(archive + "/" + three + "/e"), "five\n");
    EXPECT_EQ(ReadAll(archive + "/" + again + "/e"), "six\n");
}

TEST_F(EventArchive, FourHeldBlocksDropFurtherEventsWithOneWarning)
{
    listener.hold = true;
    ASSERT_TRUE(producer.StartSession("h", 1, 60));
    for (int i = 0; i < 4; ++i)
        Queue("kept" + std::to_string(i));
    LogCapture log;
    Queue("lost0");
    Queue("lost1");
    Drain();
    EXPECT_EQ(listener.closed.size(), 4u);
    EXPECT_EQ(producer.GetDroppedEvents(), 2u);
    // The dispatcher lets one go: the next event finds a slot, and the run
    // of drops is reported once with its count.
    producer.GetBlock(0).inUse = false;
    producer.GetBlock(0).Reset();
    Queue("kept4");
    Drain();
    EXPECT_EQ(listener.closed.size(), 5u);
    EXPECT_EQ(log.Count("Cloud services: 2 events were dropped while all 4 data blocks were held."), 1u);
}

TEST_F(EventArchive, StoppedProducerStillWritesQueuedEventsTheLastClosesTheBlock)
{
    ASSERT_TRUE(producer.StartSession("h", 100, 60));
    EXPECT_TRUE(producer.StartSession("other", 1, 1)); // already in session: nothing changes
    scheduler.Stop(); // hold the jobs back until the producer has stopped
    ASSERT_TRUE(scheduler.Start());
    Queue("a");
    Queue("b");
    ASSERT_TRUE(producer.Stop());
    EXPECT_FALSE(producer.Stop());
    QueuedEventRecord* late = NewEventRecord("late");
    EXPECT_FALSE(producer.QueueEvent(late)); // refused after the stop; the caller keeps its reference
    EXPECT_EQ(late->refCount.load(), 1);
    ReleaseEventRecord(late);
    Drain();
    const std::set<std::string> folders = Folders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadAll(archive + "/" + *folders.begin() + "/e"), "a\nb\n");
    EXPECT_EQ(producer.GetCurrentBlock(), DataProducer::kNoBlock);
    EXPECT_TRUE(listener.closed.empty()); // stopped: the dispatcher finds it on disk later
}

TEST_F(EventArchive, TheFlushTimerClosesTheArmedBlockAfterItsInterval)
{
    ASSERT_TRUE(producer.StartSession("h", 100, 30));
    Queue("a");
    Drain();
    producer.Tick(); // first seen now
    g_Now += 29;
    producer.Tick();
    Drain();
    EXPECT_TRUE(listener.closed.empty());
    g_Now += 1;
    producer.Tick();
    Drain();
    ASSERT_EQ(listener.closed.size(), 1u);
    EXPECT_EQ(ReadAll(archive + "/" + listener.closed[0] + "/e"), "a\n");
    // Paused, the timer waits.
    Queue("b");
    Drain();
    ASSERT_TRUE(producer.Pause(false));
    g_Now += 1000;
    producer.Tick();
    Drain();
    EXPECT_EQ(listener.closed.size(), 1u);
}

TEST(EventArchiveBlocks, LoadReadsFlagsTextsIdsAndLinesAcrossChunks)
{
    CreateFileSystem();
    ScratchFolder scratch("zz-cloud-blocks");
    const uint64_t id = uint64_t(1767000000) * 100000 + 12;
    const std::string name = std::to_string(id) + ".0badf00d";
    ASSERT_TRUE(CreateDirectoryRecursive(scratch.File(name)));
    std::string longLine(300, 'x');
    {
        std::ofstream(scratch.File(name + "/e"), std::ios::binary)
            << "(7)abc\n(x)def\n\n" << longLine << "\n(3)\nplain\nno line end";
        std::ofstream(scratch.File(name + "/s"), std::ios::binary) << "header";
        std::ofstream(scratch.File(name + "/g"), std::ios::binary) << "2";
    }
    DataBlock block;
    block.folder = scratch.Path();
    char buffer[16]; // lines cross chunk ends
    ASSERT_TRUE(block.Load(name, buffer, sizeof buffer));
    EXPECT_EQ(block.createdTime, 1767000000u);
    EXPECT_EQ(block.counter, 12u);
    ASSERT_EQ(block.EventCount(), 5u);
    EXPECT_EQ(block.events[0]->flags, 7u);
    EXPECT_EQ(block.events[0]->text, "abc");
    EXPECT_EQ(block.events[1]->flags, 0u);
    EXPECT_EQ(block.events[1]->text, "(x)def");
    EXPECT_EQ(block.events[2]->text, longLine);
    EXPECT_EQ(block.events[3]->flags, 3u);
    EXPECT_EQ(block.events[3]->text, "");
    EXPECT_EQ(block.events[4]->text, "plain");
    EXPECT_EQ(block.flaggedCount, 2u); // 7 and 3 have bit 0
    EXPECT_EQ(block.sessionHeader, "header");
    EXPECT_EQ(block.selector, "2");
    EXPECT_FALSE(block.dirty);
    block.RemoveFirstEvents(1);
    EXPECT_EQ(block.flaggedCount, 1u);
    EXPECT_TRUE(block.SaveEvents());
    EXPECT_EQ(ReadAll(scratch.File(name + "/e")), "(x)def\n" + longLine + "\n(3)\nplain\n");

    // Missing files: nothing read; a marker; deletion.
    DataBlock other;
    other.folder = scratch.Path();
    EXPECT_FALSE(other.Load("123.00000000", buffer, sizeof buffer));
    EXPECT_FALSE(block.HasDeletedMarker(name));
    EXPECT_TRUE(block.WriteDeletedMarker(name));
    EXPECT_TRUE(block.HasDeletedMarker(name));
    EXPECT_TRUE(block.DeleteFolder(name));
    EXPECT_FALSE(PathExists(scratch.File(name)));
    EXPECT_TRUE(block.DeleteFolder(name)); // already gone
    DestroyFileSystem();
}
