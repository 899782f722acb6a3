/*
 * Decides by the device profile which optional classes the host class registry offers, and reads
 * data assets and advertising settings for them.
 */
#include "platform/ios/SystemClasses.h"

#include <fstream>
#include <iterator>

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/SandboxFolders.h"

void RegisterSystemClasses()
{
    // The else branch matters when the profile changes to an older system: it takes back an
    // earlier registration.
    if (CompareVersions(GetDeviceProfile().systemVersion, "9.0") >= 0)
        RegisterHostClass("NSDataAsset", [] { return std::make_shared<NSDataAsset>(); });
    else
        UnregisterHostClass("NSDataAsset");
    UnregisterHostClass("ASIdentifierManager");
}

std::string DataAssetFolder()
{
    return GetBundlePath() + "/DataAssets";
}

std::shared_ptr<NSDataAsset> NSDataAsset::initWithName(const std::string& name)
{
    // The name must be a single path component: "a/b" and ".." give null before any file is
    // opened.
    if (!HostClassExists("NSDataAsset") || name.empty() || name.find('/') != std::string::npos || name == "." ||
        name == "..")
        return nullptr;
    std::ifstream in(DataAssetFolder() + "/" + name, std::ios::binary);
    if (!in)
        return nullptr;
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an asset with empty data, not null.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto asset = std::make_shared<NSDataAsset>();
    asset->m_Name = name;
    asset->m_Data = std::make_shared<NSData>(std::move(bytes));
    return asset;
}

std::string ASIdentifierManager::advertisingIdentifier() const
{
    // Read from the profile at each call; the shared manager keeps no copy.
    return GetDeviceProfile().advertisingIdentifier;
}

bool ASIdentifierManager::isAdvertisingTrackingEnabled() const
{
    return GetDeviceProfile().advertisingTrackingEnabled;
}

std::shared_ptr<ASIdentifierManager> ASIdentifierManager::sharedManager()
{
    static auto* shared = new std::shared_ptr<ASIdentifierManager>(std::make_shared<ASIdentifierManager>());
    return *shared;
}
