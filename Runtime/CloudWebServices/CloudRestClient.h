#pragma once

// The cloud services' REST layer: a client that runs one request at a time
// over the engine's WWW object and reports the outcome to a receiver, the
// receiver base, and the receivers that write a response body into a file.
// Everything here runs on the thread that polls the client; the transfer
// itself runs on the WWW's own threads.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Files/FileUtilities.h"

class WWW;

namespace ZazavEngine
{
namespace CloudWebService
{
// Name to value, byte-wise ordering, one value per name.
typedef std::map<std::string, std::string> WWWRestHeaderMap;

class RestDownloader;
class IRestClient;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloadDone(RestDownloader* downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

// The base of every receiver: accepts and discards the body, and notes
// whether the request ended and how.
class RestDownloader
{
public:
    RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;
    virtual ~RestDownloader() = default;

    virtual size_t OnData(const void* bytes, size_t count);
    virtual void Attach(IRestClient* client);
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() const { return done; }
    virtual bool IsFailed() const { return failed; }
    virtual void ResetDone() { done = false; }

    void SetListener(IRestDownloaderListener* l) { listener = l; }
    IRestDownloaderListener* GetListener() const { return listener; }

    // The client's names for the same operations.
    size_t OnReceiveData(const void* bytes, size_t count) { return OnData(bytes, count); }
    void SetRestClient(IRestClient* client) { Attach(client); }
    void OnSucceeded() { OnSuccess(); }
    void OnFailed() { OnFailure(); }
    bool HasFailed() const { return IsFailed(); }
    void ResetState() { ResetDone(); }

protected:
    bool done = false;
    bool failed = false;
    IRestDownloaderListener* listener = nullptr;
};

// The client interface the dispatcher and the download queue use.
class IRestClient
{
public:
    virtual ~IRestClient() = default;
    virtual void SetUrl(const std::string& url) = 0;
    // The bytes are not copied: they must outlive the request.
    virtual void SetPostData(const void* bytes, size_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    virtual IRestClient* GetClient() = 0;
    virtual bool IsAvailable() { return false; }
    virtual void Update() {}
    virtual int32_t GetStatusCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual const std::string* GetRequestHeader(const std::string& name) const = 0;
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;

    // The service layer's names for the same operations.
    bool Start() { return Get(); }
    bool Send() { return Post(); }
    void Cancel() {}
    void Poll() { Update(); }
    int32_t GetResponseCode() { return GetStatusCode(); }
};

// What the base keeps for every client: the address, the body, the
// receiver and the header maps.
template <class HeaderMap>
class RestClient : public IRestClient
{
public:
    void SetUrl(const std::string& url) override { m_Url = url; }
    void SetPostData(const void* bytes, size_t length) override
    {
        m_Body = bytes;
        m_BodyLength = length;
    }
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override
    {
        m_RequestHeaders[name] = value;
    }
    const std::string* GetRequestHeader(const std::string& name) const override
    {
        typename HeaderMap::const_iterator it = m_RequestHeaders.find(name);
        return it != m_RequestHeaders.end() ? &it->second : nullptr;
    }
    const std::string* GetResponseHeader(const std::string& name) override;
    HeaderMap& GetRequestHeaders() { return m_RequestHeaders; }
    const std::string& GetUrl() const { return m_Url; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

protected:
    virtual const HeaderMap& EvaluatedResponseHeaders() = 0;

    std::string m_Url;
    const void* m_Body = nullptr;
    size_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
    HeaderMap m_RequestHeaders;
};

// Splits a response's header text into upper-cased names and values and
// reads the status: from an "HTTP…" status line or a "STATUS: HTTP…" entry
// (the engine's WWW hands its status that way); with an error text, its
// leading number, or without one the answer's own failing status, else 0;
// 200 when there is neither. Values lose a trailing carriage return.
// Whether the text held a line.
bool ParseResponseHeaderText(const std::string& text, WWWRestHeaderMap& headers, int32_t& status,
                             const char* error);

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    WWWRestClient() = default;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;
    ~WWWRestClient() override;

    void Reset() override;
    bool Get() override { return StartRequest(); }
    bool Post() override { return StartRequest(); }
    bool IsDone() override;
    IRestClient* GetClient() override { return this; }
    bool IsAvailable() override { return true; }
    void Update() override;
    int32_t GetStatusCode() override;
    const WWWRestHeaderMap& GetResponseHeaders();
    // 0 pending, 1 succeeded, 2 failed.
    int32_t GetResultState() const { return m_ResultState; }
    bool IsRunning() const { return m_WWW != nullptr; }

private:
    bool StartRequest();
    void EvaluateResponse();
    void ReleaseWWW();
    const WWWRestHeaderMap& EvaluatedResponseHeaders() override { return GetResponseHeaders(); }

    WWW* m_WWW = nullptr;
    int32_t m_StatusCode = 0;
    int32_t m_ResultState = 0;
    WWWRestHeaderMap m_ResponseHeaders;
};

// Writes a response body into a file, opened on the first bytes (the
// previous content replaced, marked as excluded from device backups).
class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override;

    size_t OnData(const void* bytes, size_t count) override;
    void Attach(IRestClient* client) override { m_Client = client; }
    void OnSuccess() override;
    void OnFailure() override;
    // Closes an open file, stores the path, makes the missing parent folders
    // and an empty file there; whether the path can be written.
    virtual bool SetFilePath(const std::string& path);
    bool SetDestination(const std::string& path) { return RestFileDownloader::SetFilePath(path); }

    const std::string& GetFilePath() const { return m_Path; }
    uint64_t GetBytesWritten() const { return m_Written; }
    bool OpenFailed() const { return m_OpenFailed; }

protected:
    bool OpenFile();
    void CloseFile();

    bool m_Opened = false;
    bool m_OpenFailed = false;
    std::string m_Path;
    File m_File;
    uint64_t m_Written = 0;
    IRestClient* m_Client = nullptr;
    bool m_Ready = false;
};

// A file download that owns its client; the download queue's entry.
template <class Client, class HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() { client.SetDownloader(this); }
    ~WebFileDownloader() override
    {
        client.Reset();
        client.SetDownloader(nullptr);
    }
    // Keeps the plain name, then the base work on the full path.
    bool SetFilePath(const std::string& path) override { return RestFileDownloader::SetFilePath(path); }
    bool SetDestination(const std::string& fileNameValue, const std::string& path)
    {
        fileName = fileNameValue;
        return RestFileDownloader::SetFilePath(path);
    }

    Client client;
    std::string etag;
    bool changed = true;
    std::string fileName;
};

typedef WebFileDownloader<WWWRestClient, WWWRestHeaderMap> WWWFileDownloader;
} // namespace CloudWebService
} // namespace ZazavEngine

namespace ZazavEngine
{
namespace CloudWebService
{
template <class HeaderMap>
const std::string* RestClient<HeaderMap>::GetResponseHeader(const std::string& name)
{
    const HeaderMap& headers = EvaluatedResponseHeaders();
    typename HeaderMap::const_iterator it = headers.find(name);
    if (it != headers.end())
        return &it->second;
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    it = headers.find(upper);
    return it != headers.end() ? &it->second : nullptr;
}
} // namespace CloudWebService
} // namespace ZazavEngine
