// ZazavEngine.WebForm: URL-encoded or multipart/form-data request bodies.
#include <cstring>
#include <string>

#include "engine-api/Random.h"
#include "engine-api/WWW.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptText.h"

namespace ZazavEngine
{
namespace
{
using Bytes = script::ArrayOf<uint8_t>;

constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int32_t kBoundaryLength = 40;
constexpr const char* kPngExtension = ".png";
constexpr const char* kDataExtension = ".dat";

void Append(std::string& out, Bytes bytes)
{
    if (bytes.Length() > 0)
        out.append(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Length()));
}

Bytes Utf8(script::String* text)
{
    return script::Encoding::get_UTF8()->GetBytes(text);
}

// A name or file name as it goes between the double quotes: verbatim when
// printable ASCII without "=?", else an RFC 2047 Q-encoded word.
void AppendHeaderForm(std::string& out, script::String* text)
{
    script::Encoding* utf8 = script::Encoding::get_UTF8();
    Bytes bytes = utf8->GetBytes(text);
    bool opensWord = false;
    for (int32_t i = 0; i + 1 < bytes.Length(); ++i)
        opensWord = opensWord || (bytes[i] == '=' && bytes[i + 1] == '?');
    if (WebTranscoder::IsSevenBitClean(bytes) && !opensWord)
    {
        Append(out, bytes);
        return;
    }
    char* charset = script::StringToCString(utf8->get_WebName());
    char* encoded = script::StringToCString(WebTranscoder::QEncode(text, utf8));
    out += "=?";
    out += charset;
    out += "?Q?";
    out += encoded;
    out += "?=";
    free(charset);
    free(encoded);
}
} // namespace

WebForm* WebForm::New()
{
    auto* form = script::New<WebForm>();
    form->Construct();
    return form;
}

void WebForm::Construct()
{
    formData = script::List<Bytes>::New();
    fieldNames = script::List<script::String*>::New();
    fileNames = script::List<script::String*>::New();
    types = script::List<script::String*>::New();
    containsFiles = false;
    boundary = Bytes::New(kBoundaryLength);
    // 62 draws onto 0-9, A-Z, a-z, in that order.
    for (int32_t i = 0; i < kBoundaryLength; ++i)
    {
        int32_t r = Random::Range(48, 110);
        if (r >= 58)
            r += 7;
        if (r >= 91)
            r += 6;
        boundary[i] = uint8_t(r);
    }
}

void WebForm::AddField(script::String* fieldName, script::String* value)
{
    AddFieldEncoded(fieldName, value, script::Encoding::get_UTF8());
}

void WebForm::AddFieldEncoded(script::String* fieldName, script::String* value, script::Encoding* encoding)
{
    if (encoding == nullptr)
        script::RaiseNullReference(nullptr);
    Bytes bytes = encoding->GetBytes(value);
    char* webName = script::StringToCString(encoding->get_WebName());
    const std::string type = std::string("text/plain; charset=\"") + webName + "\"";
    free(webName);
    fieldNames->Add(fieldName);
    fileNames->Add(nullptr);
    formData->Add(bytes);
    types->Add(script::StringNew(type.c_str()));
}

void WebForm::AddFieldInt(script::String* fieldName, int32_t value)
{
    AddField(fieldName, script::StringNew(std::to_string(value).c_str()));
}

void WebForm::AddBinaryData(script::String* fieldName, Bytes contents)
{
    AddBinaryDataNamed(fieldName, contents, nullptr, nullptr);
}

void WebForm::AddBinaryDataNamed(script::String* fieldName, Bytes contents, script::String* fileName,
                                 script::String* mimeType)
{
    containsFiles = true;
    if (!contents)
        script::RaiseNullReference(nullptr);
    const bool png = contents.Length() > 8 && std::memcmp(contents.Data(), kPngSignature, 8) == 0;
    if (fileName == nullptr)
    {
        char* name = script::StringToCString(fieldName);
        const std::string text = std::string(name ? name : "") + (png ? kPngExtension : kDataExtension);
        free(name);
        fileName = script::StringNew(text.c_str());
    }
    if (mimeType == nullptr)
        mimeType = script::StringNew(png ? "image/png" : "application/octet-stream");
    fieldNames->Add(fieldName);
    fileNames->Add(fileName);
    formData->Add(contents);
    types->Add(mimeType);
}

HeaderDictionary* WebForm::get_headers()
{
    HeaderDictionary* headers = HeaderDictionary::New();
    if (containsFiles)
    {
        std::string value = "multipart/form-data; boundary=\"";
        char* text = script::StringToCString(script::Encoding::get_UTF8()->GetString(boundary));
        value += text;
        free(text);
        value += "\"";
        headers->set_Item(script::StringNew("Content-Type"), script::StringNew(value.c_str()));
    }
    else
    {
        headers->set_Item(script::StringNew("Content-Type"), script::StringNew("application/x-www-form-urlencoded"));
    }
    return headers;
}

Bytes WebForm::get_data()
{
    std::string out;
    out.reserve(1024);
    const int32_t count = formData->get_Count();
    if (containsFiles)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            out += "\r\n--";
            Append(out, boundary);
            out += "\r\n";
            out += "Content-Type: ";
            Append(out, Utf8(types->get_Item(i)));
            out += "\r\n";
            out += "Content-Disposition: form-data; name=\"";
            AppendHeaderForm(out, fieldNames->get_Item(i));
            out += "\"";
            if (script::String* fileName = fileNames->get_Item(i))
            {
                out += "; filename=\"";
                AppendHeaderForm(out, fileName);
                out += "\"";
            }
            out += "\r\n\r\n";
            Append(out, formData->get_Item(i));
        }
        out += "\r\n--";
        Append(out, boundary);
        out += "--\r\n";
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                out += "&";
            Append(out, WebTranscoder::UrlEncode(Utf8(fieldNames->get_Item(i))));
            out += "=";
            Append(out, WebTranscoder::UrlEncode(formData->get_Item(i)));
        }
    }
    Bytes data = Bytes::New(int32_t(out.size()));
    if (!out.empty())
        std::memcpy(data.Data(), out.data(), out.size());
    return data;
}

void RegisterWebForm(script::ImageBuilder& image)
{
    using F = WebForm;
    constexpr uint32_t kCtorFlags =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    image.Class<F>("ZazavEngine", "WebForm")
        .Sealed()
        .Field("formData", &F::formData, script::kFieldPrivate)
        .Field("fieldNames", &F::fieldNames, script::kFieldPrivate)
        .Field("fileNames", &F::fileNames, script::kFieldPrivate)
        .Field("types", &F::types, script::kFieldPrivate)
        .Field("boundary", &F::boundary, script::kFieldPrivate)
        .Field("containsFiles", &F::containsFiles, script::kFieldPrivate)
        .Method(".ctor", &F::Construct, kCtorFlags)
        .Method("AddField", &F::AddField)
        .Method("AddField", &F::AddFieldEncoded)
        .Method("AddField", &F::AddFieldInt)
        .Method("AddBinaryData", &F::AddBinaryData)
        .Method("AddBinaryData", &F::AddBinaryDataNamed)
        .Property("headers", &F::get_headers)
        .Property("data", &F::get_data);
}
} // namespace ZazavEngine
