/*
 * Decodes PNG files into RGBA pixels and builds placeholder views from a nib's JSON. imageNamed
 * turns a catalog name into a path and hands it to imageWithContentsOfFile, which also takes the
 * scale from the file name. Input that cannot be read gives null or an empty list.
 */
#include "platform/ios/UIImage.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <png.h>
#include <rapidjson/document.h>

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/SandboxFolders.h"

namespace
{
// "name@2x.png" and "name@2x~ipad.png" are 2; no suffix is 1.
double ScaleFromFileName(const std::string& path)
{
    // Only the last path component counts: "a@2x/b.png" has scale 1.
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int s = 3; s >= 2; s--)
        if (file.find(std::string("@").append(std::to_string(s)).append("x")) != std::string::npos)
            return s;
    return 1.0;
}
} // namespace

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    png_image image{};
    // libpng refuses the struct unless the version is filled in first.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return nullptr;
    // PNG_IMAGE_SIZE below depends on this format: at 4 bytes a pixel, 100 by 50 needs 20000
    // bytes.
    image.format = PNG_FORMAT_RGBA;
    // A launch image is at most a few screens; refuse absurd headers.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
    {
        // After a successful begin, libpng holds read state that an early exit has to release.
        png_image_free(&image);
        return nullptr;
    }
    auto result = std::make_shared<UIImage>();
    result->m_Pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result->m_Pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return nullptr;
    }
    result->m_Width = int(image.width);
    result->m_Height = int(image.height);
    result->m_Scale = ScaleFromFileName(path);
    result->m_Path = path;
    return result;
}

std::string ImageAssetFolder()
{
    return GetBundlePath() + "/ImageAssets";
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    return imageWithContentsOfFile(ImageAssetFolder() + "/" + name + ".png");
}

std::vector<std::shared_ptr<UIView>> LoadNibNamed(const NSBundle& bundle, const std::string& name)
{
    std::vector<std::shared_ptr<UIView>> views;
    const std::string path = bundle.pathForResource(name, "nib");
    if (path.empty())
        return views;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    // IsObject comes before HasMember because rapidjson asserts on a member lookup in a
    // non-object.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("objects") || !doc["objects"].IsArray())
        return views;
    for (const auto& v : doc["objects"].GetArray())
    {
        if (!v.IsObject())
            continue;
        auto view = std::make_shared<NibView>();
        if (v.HasMember("class") && v["class"].IsString())
            view->nibClass = v["class"].GetString();
        if (v.HasMember("width") && v["width"].IsNumber())
            view->frameSize.width = v["width"].GetDouble();
        if (v.HasMember("height") && v["height"].IsNumber())
            view->frameSize.height = v["height"].GetDouble();
        views.push_back(view);
    }
    return views;
}

void RemoveSubview(std::vector<std::shared_ptr<UIView>>& subviews, const UIView* view)
{
    // Matches by address and keeps the order of the rest. The view is destroyed here if the list
    // held its last reference.
    subviews.erase(std::remove_if(subviews.begin(), subviews.end(),
                                  [view](const std::shared_ptr<UIView>& v) { return v.get() == view; }),
                   subviews.end());
}
