// Every fuzz target's start: a fatal error of the program ends the run with an abort, so that the fuzzer keeps the
// input as a finding (the program's own ending, with exit code 1 and without the exit handlers, would pass unseen).

#include <cstdio>
#include <cstdlib>

#include "core/base/FatalErrorHost.h"

namespace {

class AbortingFatalErrorHost : public FatalErrorHost
{
public:
    void ShowFatalError(const char* message) override
    {
        std::fprintf(stderr, "Fatal error: %s\n", message);
        std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static AbortingFatalErrorHost host;
    static ScopedInstall<FatalErrorHost> install(&host);
    return 0;
}
