#pragma once

// The loopback test server (http_test_server.py) as a child process: HTTP,
// or HTTPS with a self-signed certificate made by openssl. It ends when the
// object goes.

#include <string>

class LocalHttpServer
{
public:
    // `root` is the folder /files/ serves. With tls, a certificate for
    // 127.0.0.1 is made in that folder first (CertificatePath()).
    explicit LocalHttpServer(const std::string& root, bool tls = false);
    // Another server script of the same contract (port on the first line,
    // ends when standard input closes); `root` holds the certificate.
    LocalHttpServer(const std::string& root, bool tls, const char* script, bool passRoot);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool IsRunning() const { return m_Port > 0; }
    int Port() const { return m_Port; }
    // "http://127.0.0.1:<port>" or "https://..." followed by `path`.
    std::string URL(const std::string& path) const;
    const std::string& CertificatePath() const { return m_Certificate; }

private:
    int m_Pid = -1;
    int m_Stdin = -1;
    int m_Port = 0;
    bool m_TLS;
    std::string m_Certificate;
};
