/*
 * Runs a Python server script as a child process and learns its port from the first line of the
 * child's standard output. The parent holds the write end of the child's standard input; the
 * destructor closes it, sends SIGTERM and waits, so no zombie is left. A setup step that fails
 * leaves m_Port at 0, which IsRunning() reports as false.
 */
#include "tests/support/http/LocalHttpServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

LocalHttpServer::LocalHttpServer(const std::string& root, bool tls) : LocalHttpServer(root, tls, ZZ_HTTP_TEST_SERVER, true)
{
}

LocalHttpServer::LocalHttpServer(const std::string& root, bool tls, const char* script, bool passRoot) : m_TLS(tls)
{
    std::vector<std::string> args = {"python3", script};
    if (passRoot)
        args.insert(args.end(), {"--root", root});
    if (tls)
    {
        m_Certificate = root + "/server-cert.pem";
        const std::string key = root + "/server-key.pem";
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                 "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                 key + "' -out '" + m_Certificate + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        args.insert(args.end(), {"--cert", m_Certificate, "--key", key});
    }
    int in[2], out[2];
    if (pipe(in) != 0)
        return;
    if (pipe(out) != 0)
    {
        close(in[0]);
        close(in[1]);
        return;
    }
    m_Pid = fork();
    if (m_Pid == 0)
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
        // Reached only if execvp fails. _exit skips the atexit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    close(in[0]);
    // Without this, the parent's own write end would keep fgets waiting for good if the child died
    // before printing.
    close(out[1]);
    m_Stdin = in[1];
    char line[32] = {};
    FILE* f = fdopen(out[0], "r");
    if (f != nullptr)
    {
        // Blocks until the child prints a line: "8080" gives port 8080, text with no leading
        // number gives 0.
        if (std::fgets(line, sizeof line, f) != nullptr)
            m_Port = std::atoi(line);
        std::fclose(f);
    }
}

LocalHttpServer::~LocalHttpServer()
{
    if (m_Stdin >= 0)
        close(m_Stdin);
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
    }
}

std::string LocalHttpServer::URL(const std::string& path) const
{
    return std::string(m_TLS ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}
