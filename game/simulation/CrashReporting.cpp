/*
 * Holds the current crash reporter behind a pointer that falls back to a do-nothing object, so
 * callers need no null test.
 */
#include "game/simulation/CrashReporting.h"

namespace zz::game
{
namespace
{
class NoCrashReporter final : public ICrashReporter
{
public:
    void SetCustomKey(const std::string&, const std::string&) override {}
    void LogNonFatal(const std::string&, const std::string&) override {}
};
NoCrashReporter g_None;
ICrashReporter* g_Reporter = &g_None;
} // namespace

ICrashReporter& CrashReporting::Get()
{
    return *g_Reporter;
}

ICrashReporter* CrashReporting::Set(ICrashReporter* reporter)
{
    // The no-op is reported as null, so passing the result back to Set restores the earlier state.
    ICrashReporter* previous = g_Reporter == &g_None ? nullptr : g_Reporter;
    g_Reporter = reporter != nullptr ? reporter : &g_None;
    return previous;
}

} // namespace zz::game
