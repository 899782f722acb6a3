/*
 * Runs test bodies in forked children and collects what they print and how they end. RunInChild
 * sends the child's stdout and stderr into one pipe, drains it, then reaps the child; on a nonzero
 * status it repeats any sanitizer report on the test's stderr. The sample writer is run through
 * the same path.
 */
#include "tests/support/player/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include "tools/sample-data/SampleData.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
// A child's output can be long (the engine's start-up log) and logs get cut:
// a sanitizer's report goes to the test's own output first, where a cut log
// still shows it.
void PrintSanitizerReport(const std::string& output)
{
    size_t start = std::string::npos;
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "AddressSanitizer:DEADLYSIGNAL", "WARNING: ThreadSanitizer"})
        start = std::min(start, output.find(marker));
    if (start == std::string::npos)
        return;
    start = output.rfind('\n', start);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = start;
    // Moves end forward by up to 80 line ends; npos means the output stops sooner and is printed
    // to its end.
    for (int lines = 0; lines < 80 && end != std::string::npos; ++lines)
        end = output.find('\n', end + 1);
    std::fprintf(stderr, "---- sanitizer report of the child ----\n%s\n---- end of report ----\n",
                 output.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
}
} // namespace

ChildResult RunInChild(const std::function<int()>& body)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        int code = body();
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit skips the parent's inherited exit handlers and does not flush stdio, hence the two
        // flushes above.
        _exit(code);
    }
    // While the parent holds a write end open, read would never report the end of the output.
    close(fds[1]);
    ChildResult r;
    char buf[4096];
    ssize_t n;
    // Read to the end before waiting: a child blocked on a full pipe could not exit, and waitpid
    // would never return.
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        r.output.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r.status != 0)
        PrintSanitizerReport(r.output);
    return r;
}

int ChildLeakCheck()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0 ? 23 : 0;
#else
    return 0;
#endif
}

ChildResult WriteSampleInChild(const std::string& folder)
{
    return WriteSampleInChild(folder, SampleDataOptions());
}

ChildResult WriteSampleInChild(const std::string& folder, const SampleDataOptions& options)
{
    return RunInChild(
        [&]
        {
            std::string error;
            return WriteSampleDataFolder(folder, error, options) ? 0 : 1;
        });
}

size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Advancing by one keeps overlaps: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
