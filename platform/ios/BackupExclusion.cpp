#include "platform/ios/BackupExclusion.h"

#include <cerrno>
#include <sys/xattr.h>

const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

namespace
{
bool Unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}
} // namespace

bool PlatformSetExcludedFromBackup(const char* path, bool exclude)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    if (exclude)
    {
        const unsigned char one = 1;
        if (setxattr(path, kBackupExclusionAttribute, &one, 1, 0) == 0)
            return true;
        return Unsupported(errno);
    }
    if (removexattr(path, kBackupExclusionAttribute) == 0)
        return true;
    return errno == ENODATA || Unsupported(errno);
}

bool PlatformIsExcludedFromBackup(const char* path)
{
    unsigned char value = 0;
    ssize_t n = getxattr(path, kBackupExclusionAttribute, &value, 1);
    return n == 1 && value == 1;
}

bool SetFileBackupFlags(const char* path, unsigned mask, unsigned flags)
{
    const unsigned kBackupBits = 1u | 8u;
    if ((mask & kBackupBits) && ((mask & 8u) || (flags & kBackupBits)))
        return PlatformSetExcludedFromBackup(path, (flags & kBackupBits) != 0);
    return true;
}
