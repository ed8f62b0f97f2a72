// The stack protector's guard, drawn before its runtime (libssp) would draw
// it. libssp draws it through CryptAcquireContext, which loads the crypto
// provider and everything under it (crypt32, rsaenh, bcrypt) into every
// program at start: under Wine that alone costs a command-line run some
// 40 ms. RtlGenRandom gives the same kind of bytes straight from the system.
// libssp keeps a guard that is set already; where this draw fails, it draws
// its own as before.
//
// Linked into every program and DLL of the Windows build ahead of libssp
// (cmake/VobixWindows.cmake), which the symbol below makes the linker take.

#include <windows.h>

#include <cstdint>

extern "C" {
// libssp's guard, compared at the end of each protected function.
extern void* __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier)
// advapi32's RtlGenRandom.
BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

// What the link asks for (--undefined), so that this file is always taken.
extern const int vobix_stack_guard_drawn;
const int vobix_stack_guard_drawn = 1;
}

namespace {

// Before any constructor of the default priority, libssp's among them. It
// must not be protected itself: it changes the guard it would be checked
// against.
__attribute__((constructor(101), no_stack_protector)) void DrawStackGuard() {
  if (__stack_chk_guard != nullptr) return;
  std::uintptr_t guard = 0;
  if (SystemFunction036(&guard, sizeof guard) != 0 && guard != 0) {
    __stack_chk_guard = reinterpret_cast<void*>(guard);
  }
}

}  // namespace
