/*
 * Plays one battle per seed by running the battle program as child processes, several side by
 * side, and learns each outcome from the text the child prints. RunSeedBattles launches the
 * children, polls their pipes and passes each one that closed its output to Finish, which reaps it
 * and fills that seed's SeedBattle. Results are printed in seed order, whatever order the children
 * end in, followed by a summary of the battles that ended.
 */
#include "tools/battle/BattleSeeds.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zz::game
{
namespace
{
// Both must match the child's output letter for letter. The hits line comes from the -hits switch
// that Launch adds; if its wording changes in BattleMain.cpp alone, each battle here counts as
// failed.
const char kBattlePrefix[] = "Battle over: ";
const char kHitsPrefix[] = "zazav_battle: hits side 0 ";

// Takes digits only, no sign or space. Ten digits at most keep v far below the int64_t limit, so
// max can be checked after the loop; out is untouched on failure.
bool ParseWhole(const std::string& text, int64_t max, int64_t& out)
{
    if (text.empty() || text.size() > 10)
        return false;
    int64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > max)
        return false;
    out = v;
    return true;
}

// The first line of the output that starts with `prefix`, without it.
bool FindLine(const std::string& output, const char* prefix, std::string& rest)
{
    size_t start = 0;
    const size_t n = std::strlen(prefix);
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        // A last line without a newline still counts.
        if (end == std::string::npos)
            end = output.size();
        if (output.compare(start, n, prefix) == 0)
        {
            rest = output.substr(start + n, end - start - n);
            return true;
        }
        start = end + 1;
    }
    return false;
}

// One running battle: index is its place in the battles vector, and out is the read end of its
// pipe, open until Finish closes it.
struct Child
{
    pid_t pid = -1;
    int out = -1;
    size_t index = 0;
    std::string output;
};

bool Launch(const SeedRunOptions& options, int64_t seed, Child& child, std::string& error)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> args;
    args.push_back(options.program);
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    args.push_back("-seed");
    args.push_back(std::to_string(seed));
    args.push_back("-hits");
    // The pointers lead into the strings of args, so args must be complete before they are taken:
    // a later push_back could move the strings.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Errors go down the same pipe as normal output, so Finish can quote the child's message.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int rc = posix_spawn(&child.pid, options.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read end would never report the end of
    // the output.
    close(fds[1]);
    // posix_spawn returns its error number, so the message is made from rc and not from errno.
    if (rc != 0)
    {
        close(fds[0]);
        error = std::string("cannot start ") + options.program + ": " + std::strerror(rc);
        return false;
    }
    child.out = fds[0];
    return true;
}

// Reads what is there; false once the child closed its output.
bool Drain(Child& child)
{
    char buffer[65536];
    const ssize_t n = read(child.out, buffer, sizeof buffer);
    if (n > 0)
    {
        child.output.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // An interrupted or empty read keeps the child running; end of file or another error finishes
    // it.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    return false;
}

void Finish(Child& child, SeedBattle& battle)
{
    close(child.out);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    const bool parsed = ParseSeedBattle(child.output, battle);
    // Both are needed: a child can print its battle and hits lines and still exit with 1, as when
    // the snapshot round trip fails. The parse has set ended by then, so it is taken back below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && parsed)
        return;
    battle.ended = false;
    std::string last;
    FindLine(child.output, "zazav_battle: ", last);
    // A child killed by a signal is reported as 128 plus the signal, so signal 9 reads "status
    // 137".
    battle.error = "status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
                   (last.empty() ? std::string() : ", " + last);
}
} // namespace

bool SeedRange::Parse(const std::string& text, SeedRange& out)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    SeedRange r;
    // Both ends belong to the range, so "7-7" is one seed and the widest range holds 100000. A
    // leading minus leaves the first part empty and is refused.
    if (!ParseWhole(text.substr(0, dash), 4294967295LL, r.first) ||
        !ParseWhole(text.substr(dash + 1), 4294967295LL, r.last) || r.last < r.first ||
        r.last - r.first >= 100000)
        return false;
    out = r;
    return true;
}

// Sets ended only after both lines have parsed; on a failure winner and defeat may already be
// written.
bool ParseSeedBattle(const std::string& output, SeedBattle& out)
{
    std::string line, hits;
    if (!FindLine(output, kBattlePrefix, line) || !FindLine(output, kHitsPrefix, hits))
        return false;
    // "winner side N, end reason R, ..." or "winner none, ..."
    if (line.compare(0, 12, "winner side ") == 0 && line.size() > 12)
        out.winner = line[12] - '0';
    else if (line.compare(0, 11, "winner none") == 0)
        out.winner = -1;
    else
        return false;
    out.defeat = line.find("end reason defeat") != std::string::npos;
    // "A, side 1 B"
    const size_t comma = hits.find(", side 1 ");
    int64_t a = 0, b = 0;
    // The separator is nine characters long: in "12, side 1 7" it is found at 2, so the second
    // number starts at 11. The limit makes both values fit an int32_t.
    if (comma == std::string::npos || !ParseWhole(hits.substr(0, comma), 2147483647LL, a) ||
        !ParseWhole(hits.substr(comma + 9), 2147483647LL, b))
        return false;
    out.hits[0] = static_cast<int32_t>(a);
    out.hits[1] = static_cast<int32_t>(b);
    out.line = line;
    out.ended = true;
    return true;
}

std::string SeedLine(const SeedBattle& battle)
{
    const std::string head = "seed " + std::to_string(battle.seed) + ": ";
    if (!battle.ended)
        return head + "failed: " + battle.error;
    return head + battle.line + "; hits side 0 " + std::to_string(battle.hits[0]) + ", side 1 " +
           std::to_string(battle.hits[1]);
}

std::string SeedSummary(const std::vector<SeedBattle>& battles)
{
    int32_t count = 0, won[2] = {0, 0}, none = 0, defeat = 0, timeUp = 0;
    std::vector<int32_t> hits;
    for (const SeedBattle& b : battles)
    {
        if (!b.ended)
            continue;
        ++count;
        if (b.winner == 0 || b.winner == 1)
            ++won[b.winner];
        else
            ++none;
        // A battle whose line does not say defeat counts as time-up.
        ++(b.defeat ? defeat : timeUp);
        hits.push_back(b.hits[0] + b.hits[1]);
    }
    std::sort(hits.begin(), hits.end());
    const int32_t min = hits.empty() ? 0 : hits.front();
    const int32_t max = hits.empty() ? 0 : hits.back();
    // For an even count this is the lower middle value: of 3, 5, 8, 9 the index is (4 - 1) / 2 =
    // 1, which gives 5.
    const int32_t median = hits.empty() ? 0 : hits[(hits.size() - 1) / 2];
    return std::to_string(count) + " battles: side 0 won " + std::to_string(won[0]) + ", side 1 won " +
           std::to_string(won[1]) + ", none " + std::to_string(none) + "; defeat " + std::to_string(defeat) +
           ", time-up " + std::to_string(timeUp) + "; hits per battle " + std::to_string(min) + "/" +
           std::to_string(median) + "/" + std::to_string(max);
}

bool RunSeedBattles(const SeedRunOptions& options)
{
    const size_t total = static_cast<size_t>(options.range.last - options.range.first + 1);
    std::vector<SeedBattle> battles(total);
    std::vector<bool> done(total, false);
    std::vector<Child> running;
    size_t next = 0, printed = 0;
    // With no slot at all nothing would ever launch and the loop would not end, so at least one is
    // used.
    const size_t jobs = static_cast<size_t>(std::max(1, options.jobs));
    while (printed < total)
    {
        while (running.size() < jobs && next < total)
        {
            SeedBattle& b = battles[next];
            b.seed = options.range.first + static_cast<int64_t>(next);
            Child child;
            child.index = next;
            // A seed that cannot be launched is done at once with its error, and the other seeds
            // still play.
            if (Launch(options, b.seed, child, b.error))
                running.push_back(std::move(child));
            else
                done[next] = true;
            ++next;
        }
        if (!running.empty())
        {
            // Built anew on each pass in the order of running, so fds[i] belongs to running[i].
            std::vector<pollfd> fds;
            for (const Child& c : running)
                fds.push_back({c.out, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return false;
            // Goes backwards because erase shifts only the entries after i, which have been
            // visited; the pairs still to come keep matching.
            for (size_t i = running.size(); i-- > 0;)
            {
                // Any event leads to a read, not just POLLIN: a closed pipe may report only a
                // hang-up, and the read then finds the end.
                if (fds[i].revents == 0)
                    continue;
                if (Drain(running[i]))
                    continue;
                Finish(running[i], battles[running[i].index]);
                done[running[i].index] = true;
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Stops at the first seed still playing, so a later one that ended early waits for its
        // turn.
        while (printed < total && done[printed])
        {
            std::printf("%s\n", SeedLine(battles[printed]).c_str());
            std::fflush(stdout);
            ++printed;
        }
    }
    std::printf("%s\n", SeedSummary(battles).c_str());
    for (const SeedBattle& b : battles)
        if (!b.ended)
            return false;
    return true;
}

} // namespace zz::game
