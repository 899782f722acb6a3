#pragma once

// Platform classes that exist only on some devices, looked up by name:
// "NSDataAsset" from system 9.0 on, "ASIdentifierManager" once the AdSupport
// kit is loaded. RegisterSystemClasses puts them into the class registry as
// the device profile allows; the host does this at start-up and tests after
// changing the profile.

#include <memory>
#include <string>

#include "platform/ios/HostObjects.h"

void RegisterSystemClasses();

// A named data asset of the app's asset catalog: the file
// <bundle>/DataAssets/<name>, read whole.
class NSDataAsset final : public NSObject
{
public:
    const char* ClassName() const override { return "NSDataAsset"; }
    // Null when there is no such asset or the class does not exist.
    static std::shared_ptr<NSDataAsset> initWithName(const std::string& name);
    const std::shared_ptr<NSData>& data() const { return m_Data; }
    const std::string& name() const { return m_Name; }

private:
    std::string m_Name;
    std::shared_ptr<NSData> m_Data;
};

// The folder the asset catalog's data assets are read from.
std::string DataAssetFolder();

class ASIdentifierManager final : public NSObject
{
public:
    const char* ClassName() const override { return "ASIdentifierManager"; }
    static std::shared_ptr<ASIdentifierManager> sharedManager();
    std::string advertisingIdentifier() const;
    bool isAdvertisingTrackingEnabled() const;
};
