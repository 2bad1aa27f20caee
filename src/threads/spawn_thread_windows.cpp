#include "threads/spawn_thread.h"

#include <windows.h>
#include <process.h>

#include <memory>
#include <new>
#include <utility>

// A detached std::thread of mingw-w64's thread library can be lost: started
// as one detached thread ends, it may end without running its routine (seen
// under Wine about once in a hundred loads that followed a load ending at
// once). A thread that nothing waits for is started here with the C runtime's
// own call instead, and its handle let go at once.
namespace pagora {
namespace {

unsigned __stdcall run_routine(void* argument)
{
    const std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(argument));
    (*routine)();
    return 0;
}

} // namespace

bool spawn_thread(std::function<void()> routine)
{
    auto* handed = new (std::nothrow) std::function<void()>(std::move(routine));
    if (!handed) return false;
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, run_routine, handed, 0, nullptr);
    if (thread == 0) {
        delete handed;
        return false;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

} // namespace pagora
