#include "tests/Classes/Boot/BootSandbox.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/Classes/ShellTestSupport.h"

namespace
{
// The pristine sandbox, never booted. Only the process that wrote it removes
// it: a forked child that ends through exit() runs this destructor too.
struct MasterSandbox
{
    pid_t owner = getpid();
    std::unique_ptr<ScratchFolder> folder = std::make_unique<ScratchFolder>("zz-boot-master");
    bool written = MakeSampleSandbox(*folder);

    ~MasterSandbox()
    {
        if (getpid() != owner)
            (void)folder.release();
    }
};
} // namespace

bool MakeBootSandbox(const ScratchFolder& folder)
{
    static MasterSandbox master;
    if (!master.written)
        return false;
    std::error_code ec;
    std::filesystem::copy(master.folder->Path(), folder.Path(), std::filesystem::copy_options::recursive, ec);
    return !ec;
}
