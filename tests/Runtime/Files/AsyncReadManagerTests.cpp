/*
 * Runs the asynchronous read manager against real files. A caller fills a command with path,
 * buffer, offset and length, hands it to Request, and WaitForCompletion blocks until its status
 * has settled. The fixture makes a scratch folder and a global manager for each test, and its Read
 * helper wraps that round trip so that tests can compare the bytes. The cases cover ranges, the
 * cache of open files, several calling threads, and destruction with requests still queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "tests/support/LogCapture.h"

namespace
{
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Replaces the file with a new one (new inode): a reader that kept the old
// one open still sees the old bytes.
void ReplaceFile(const std::string& path, const std::string& text)
{
    // Writing to the path itself would truncate the same inode; a cached descriptor would then see
    // the new text too, and a cache hit would look like a reopen.
    WriteFile(path + ".new", text);
    ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

class AsyncReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // mkdtemp fills in the six X in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/zz-async-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        CreateAsyncReadManager();
        ASSERT_NE(GetAsyncReadManager(), nullptr);
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        std::string command = "rm -rf '" + m_Root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string P(const std::string& name) const { return m_Root + "/" + name; }

    // Reads `length` bytes at `offset`; answers the status and the bytes.
    int32_t Read(const std::string& path, uint64_t offset, uint64_t length, std::string* out = nullptr)
    {
        AsyncReadCommand c;
        std::string buffer(length, '\0');
        c.path = path;
        c.buffer = &buffer[0];
        c.offset = offset;
        c.length = length;
        // The command and its buffer live in this stack frame and are passed by address, so the
        // wait below must come before the return.
        GetAsyncReadManager()->Request(&c);
        GetAsyncReadManager()->WaitForCompletion(&c);
        // Copied whatever the status; after a failure the content means nothing.
        if (out != nullptr)
            *out = buffer;
        return c.GetStatus();
    }

    std::string m_Root;
};
} // namespace

TEST_F(AsyncReadTest, ReadsRangesAndReportsFailures)
{
    WriteFile(P("a"), "0123456789");
    std::string bytes;
    EXPECT_EQ(Read(P("a"), 2, 5, &bytes), kAsyncReadDone);
    EXPECT_EQ(bytes, "23456");
    // Bytes 8 and 9 exist, 10 to 12 do not: a partly filled range is a failure, not a short read.
    // The next read ends exactly at byte 10 and succeeds.
    EXPECT_EQ(Read(P("a"), 8, 5), kAsyncReadFailed); // past the end
    EXPECT_EQ(Read(P("a"), 0, 10, &bytes), kAsyncReadDone);

    LogCapture log;
    EXPECT_EQ(Read(P("missing"), 0, 1), kAsyncReadFailed);
    EXPECT_EQ(log.Count("Could not open file " + P("missing") + " for read"), 1u);

    AsyncReadCommand never;
    EXPECT_EQ(never.GetStatus(), kAsyncReadNotIssued);
    GetAsyncReadManager()->WaitForCompletion(&never); // returns at once
    EXPECT_EQ(never.GetStatus(), kAsyncReadNotIssued);
    GetAsyncReadManager()->CloseCachedFile(P("not-cached")); // completes
}

TEST_F(AsyncReadTest, KeepsFiveFilesOpenAndEvictsTheLeastRecentlyUsed)
{
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    for (const char* n : names)
        WriteFile(P(n), std::string("old-") + n);
    // Fills the five slots from a to e, which leaves a as the least recently used and b next.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Read(P(names[i]), 0, 5), kAsyncReadDone);
    ReplaceFile(P("a"), "new-a");
    ReplaceFile(P("b"), "new-b");
    std::string bytes;
    ASSERT_EQ(Read(P("f"), 0, 5), kAsyncReadDone); // evicts a, the oldest
    ASSERT_EQ(Read(P("b"), 0, 5, &bytes), kAsyncReadDone);
    EXPECT_EQ(bytes, "old-b"); // still the cached open file
    // The read of b has just refreshed it, so bringing a back evicts c, and b is still open for
    // the last step.
    ASSERT_EQ(Read(P("a"), 0, 5, &bytes), kAsyncReadDone);
    EXPECT_EQ(bytes, "new-a"); // reopened

    GetAsyncReadManager()->CloseCachedFile(P("b"));
    ASSERT_EQ(Read(P("b"), 0, 5, &bytes), kAsyncReadDone);
    EXPECT_EQ(bytes, "new-b");
}

TEST_F(AsyncReadTest, ManyCallersFromSeveralThreads)
{
    std::string content(64 * 1024, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 23);
    // Seven files against five open slots keep eviction running while the threads read.
    for (int f = 0; f < 7; ++f)
        WriteFile(P("file" + std::to_string(f)), content);
    std::atomic<int> bad{0};
    auto caller = [&](int seed) {
        for (int i = 0; i < 60; ++i)
        {
            int f = (i * 3 + seed) % 7;
            // The offset stays below 60000, so offset + 1000 is at most 60999 and lies inside the
            // 65536 bytes: a failed read here is a real one.
            uint64_t offset = uint64_t((i * 977 + seed * 131) % 60000);
            std::string bytes;
            if (Read(P("file" + std::to_string(f)), offset, 1000, &bytes) != kAsyncReadDone ||
                bytes != content.substr(offset, 1000))
                bad.fetch_add(1);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(caller, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(AsyncReadTest, DestructionCompletesEveryPendingRequest)
{
    // The reader thread blocks opening a FIFO, so the requests behind it stay
    // pending while the manager is destroyed.
    WriteFile(P("a"), std::string(64, 'x'));
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0644), 0);
    AsyncReadCommand blocker;
    char one = 0;
    blocker.path = P("fifo");
    blocker.buffer = &one;
    blocker.length = 1;
    GetAsyncReadManager()->Request(&blocker);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the thread took it and blocks

    const int n = 20;
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    // All the buffers exist before the first address is taken. The commands may be added one by
    // one because the growing vector moves only the unique_ptrs, not what they point to.
    std::vector<std::string> buffers(n, std::string(64, '\0'));
    for (int i = 0; i < n; ++i)
    {
        commands.emplace_back(new AsyncReadCommand());
        commands[i]->path = P("a");
        commands[i]->buffer = &buffers[i][0];
        commands[i]->length = 64;
        GetAsyncReadManager()->Request(commands[i].get());
    }
    std::atomic<int> waiterBack{0};
    // Fetched before the destroyer starts, so that the waiter does not look up the global during
    // teardown.
    AsyncReadManager* manager = GetAsyncReadManager();
    std::thread waiter([&] {
        manager->WaitForCompletion(commands[n - 1].get());
        waiterBack = 1;
    });
    // Destruction needs its own thread, because this one must still open the other end of the FIFO
    // to release the reader.
    std::thread destroyer([] { DestroyAsyncReadManager(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // quit is signalled by now
    int fd = open(P("fifo").c_str(), O_WRONLY);                  // lets the blocked open finish
    ASSERT_GE(fd, 0);
    // Closed with nothing written: the reader gets end of file where it wanted one byte.
    close(fd);
    destroyer.join();
    waiter.join();
    EXPECT_EQ(waiterBack.load(), 1);
    EXPECT_EQ(blocker.GetStatus(), kAsyncReadFailed); // nothing to read in the FIFO
    for (auto& c : commands)
    {
        // Either outcome will do for the requests in between; what may not happen is one left
        // pending.
        int32_t status = c->GetStatus();
        EXPECT_TRUE(status == kAsyncReadDone || status == kAsyncReadFailed) << status;
    }
    EXPECT_EQ(commands[n - 1]->GetStatus(), kAsyncReadFailed);
    CreateAsyncReadManager(); // for TearDown
}
