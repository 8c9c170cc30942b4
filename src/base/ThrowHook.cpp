// The throw hook. This file includes no C++ library header, so that its own declaration of the runtime's
// __cxa_throw is the only one it sees.
#include "base/ThrowHook.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <stdlib.h>
#include <string.h>

namespace std {
class type_info;
}

namespace vexlor {

bool ExceptionTrackingOn();
void SetExceptionTracking(bool on);

namespace {

bool g_tracking = false;

struct ThrowStack {
    void* frames[kThrowStackFrames];
    int count;
};
thread_local ThrowStack t_stack{};

} // namespace

void SetExceptionTracking(bool on) {
    __atomic_store_n(&g_tracking, on, __ATOMIC_SEQ_CST);
}
bool ExceptionTrackingOn() {
    return __atomic_load_n(&g_tracking, __ATOMIC_SEQ_CST);
}

int CopyThrowStack(void** frames, int capacity) {
    const int count = t_stack.count < capacity ? t_stack.count : capacity;
    memcpy(frames, t_stack.frames, sizeof(void*) * static_cast<unsigned>(count));
    return count;
}

} // namespace vexlor

// Every throw passes through here: while tracking is on the stack is recorded for the throwing thread,
// then the C++ runtime's own __cxa_throw (or a sanitizer's, which forwards to it) throws as usual.
extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    using Throw = void (*)(void*, std::type_info*, void (*)(void*));
    static const Throw real = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (vexlor::ExceptionTrackingOn())
        vexlor::t_stack.count = backtrace(vexlor::t_stack.frames, vexlor::kThrowStackFrames);
    real(object, type, destructor);
    abort(); // not reached: the runtime's __cxa_throw never returns
}
