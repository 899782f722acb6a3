/*
 * Passes thread-local key operations straight to pthreads, converting the key type by cast.
 */
#include "platform/threads/PlatformThreadLocal.h"

#include <pthread.h>

static_assert(sizeof(PlatformTlsKey) == sizeof(pthread_key_t), "pthread_key_t size");

bool PlatformTlsCreate(PlatformTlsKey* key)
{
    pthread_key_t k;
    // With a null destructor, nothing is freed when a thread exits; stored pointers remain the
    // business of whoever set them.
    if (pthread_key_create(&k, nullptr) != 0)
        return false;
    *key = static_cast<PlatformTlsKey>(k);
    return true;
}

void PlatformTlsDestroy(PlatformTlsKey key)
{
    pthread_key_delete(static_cast<pthread_key_t>(key));
}

void* PlatformTlsGet(PlatformTlsKey key)
{
    return pthread_getspecific(static_cast<pthread_key_t>(key));
}

void PlatformTlsSet(PlatformTlsKey key, void* value)
{
    pthread_setspecific(static_cast<pthread_key_t>(key), value);
}
