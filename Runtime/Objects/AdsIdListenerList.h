#pragma once

// Objects waiting for the advertising identifier (the online-services front
// object). A request reads the identifier from the platform and answers every
// waiting listener under the list's mutex, so a listener must not request
// again from inside its answer.

#include "Runtime/Strings/CoreString.h"

class AdsIdListenerList;

class IAdsIdListener
{
public:
    virtual ~IAdsIdListener() = default;
    // The list's identifier, the tracking-enabled flag and its second string.
    virtual void OnAdvertisingIdentifier(const CoreString& advertisingId, bool trackingEnabled,
                                         const CoreString& error) = 0;
};

// How the platform layer answers the identifier and the tracking flag.
typedef void (*AdvertisingIdentifierSource)(CoreString& outIdentifier, bool& outTrackingEnabled);

class AdsIdListenerList
{
public:
    static AdsIdListenerList& Get();
    static void Destroy();
    static bool Request(AdsIdListenerList& list, IAdsIdListener* listener);
    static void SetPlatformSource(AdvertisingIdentifierSource source);

    const CoreString& GetAdvertisingIdentifier() const { return m_AdvertisingId; }
    bool GetTrackingEnabled() const { return m_TrackingEnabled; }

private:
    struct Waiting;
    CoreString m_AdvertisingId;
    bool m_TrackingEnabled = false;
    CoreString m_Error; // handed to listeners; stays empty
    Waiting* m_First = nullptr;
    Waiting* m_Last = nullptr;
    int m_Length = 0;
    struct Impl;
    Impl* m_Impl = nullptr;
};
