#pragma once
// The run's game server (tools/game-server) as a child process with the
// switches a test gives it: its port from its first line; it ends when its
// input closes, at the latest when the object goes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class GameServerChild
{
public:
    GameServerChild(const char* script, const std::vector<std::string>& switches)
    {
        std::vector<std::string> args = {"python3", script, "--lifetime", "600"};
        args.insert(args.end(), switches.begin(), switches.end());
        int in[2], out[2];
        if (pipe(in) != 0)
            return;
        if (pipe(out) != 0)
        {
            close(in[0]);
            close(in[1]);
            return;
        }
        pid = fork();
        if (pid == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        if (FILE* f = fdopen(out[0], "r"); f != nullptr)
        {
            char line[32] = {};
            if (std::fgets(line, sizeof line, f) != nullptr)
                port = std::atoi(line);
            std::fclose(f);
        }
    }
    ~GameServerChild()
    {
        if (input >= 0)
            close(input);
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    GameServerChild(const GameServerChild&) = delete;
    GameServerChild& operator=(const GameServerChild&) = delete;

    // The server root the sample data's launch context names, and the web API under it.
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    std::string Api() const { return Root() + "game/api/"; }

    int pid = -1;
    int input = -1;
    int port = 0;
};
