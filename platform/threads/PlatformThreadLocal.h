#pragma once

// Thread-local keys over pthread keys. A key holds one pointer per thread,
// null on every thread until that thread sets it.

typedef unsigned int PlatformTlsKey;

// False when the system has no key left.
bool PlatformTlsCreate(PlatformTlsKey* key);
void PlatformTlsDestroy(PlatformTlsKey key);
void* PlatformTlsGet(PlatformTlsKey key);
void PlatformTlsSet(PlatformTlsKey key, void* value);

// A key that lives as long as the object (usually a static: created by its
// initialiser, deleted at process exit).
class PlatformThreadSpecificValue
{
public:
    PlatformThreadSpecificValue() { m_Valid = PlatformTlsCreate(&m_Key); }
    ~PlatformThreadSpecificValue()
    {
        if (m_Valid)
            PlatformTlsDestroy(m_Key);
    }
    PlatformThreadSpecificValue(const PlatformThreadSpecificValue&) = delete;
    PlatformThreadSpecificValue& operator=(const PlatformThreadSpecificValue&) = delete;

    void* Get() const { return m_Valid ? PlatformTlsGet(m_Key) : nullptr; }
    void Set(void* value)
    {
        if (m_Valid)
            PlatformTlsSet(m_Key, value);
    }

private:
    PlatformTlsKey m_Key = 0;
    bool m_Valid = false;
};
