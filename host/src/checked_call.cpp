// The thunk every call into the module goes through: it compares the stack and the saved registers.
#include "host/checked_call.h"

#include <cstddef>
#include <string>

namespace host {

CheckedCall* host_checked_current = nullptr;

static_assert(offsetof(CheckedCall, routine) == 0 && offsetof(CheckedCall, count) == 4 &&
              offsetof(CheckedCall, args) == 8 && offsetof(CheckedCall, eax) == 24 &&
              offsetof(CheckedCall, edx) == 28 && offsetof(CheckedCall, st0) == 32 &&
              offsetof(CheckedCall, floating) == 40 && offsetof(CheckedCall, esp_after) == 44 &&
              offsetof(CheckedCall, saved) == 48 && offsetof(CheckedCall, after) == 64 &&
              offsetof(CheckedCall, esp_before) == 80 && offsetof(CheckedCall, outer) == 84);

// The call record is found again through host_checked_current, since the
// routine may have left any register and the stack pointer wrong.
asm(R"(
  .text
  .globl _host_checked_call
_host_checked_call:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 8(%ebp), %eax
  movl _host_checked_current, %edx
  movl %edx, 84(%eax)
  movl %eax, _host_checked_current
  movl %ebx, 48(%eax)
  movl %esi, 52(%eax)
  movl %edi, 56(%eax)
  movl %ebp, 60(%eax)
  movl %esp, 80(%eax)
  movl 4(%eax), %ecx
1:
  testl %ecx, %ecx
  jz 2f
  pushl 4(%eax,%ecx,4)
  decl %ecx
  jmp 1b
2:
  call *(%eax)
  pushl %eax
  movl _host_checked_current, %eax
  popl 24(%eax)
  movl %edx, 28(%eax)
  movl %esp, 44(%eax)
  movl %ebx, 64(%eax)
  movl %esi, 68(%eax)
  movl %edi, 72(%eax)
  movl %ebp, 76(%eax)
  cmpl $0, 40(%eax)
  je 3f
  fstpl 32(%eax)
3:
  movl 80(%eax), %esp
  movl 84(%eax), %edx
  movl %edx, _host_checked_current
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

const char* CheckedCall::clobbered() const {
  static const char* const names[4] = {"ebx", "esi", "edi", "ebp"};
  static thread_local std::string out;
  out.clear();
  for (int i = 0; i < 4; ++i)
    if (saved[i] != after[i]) out += (out.empty() ? "" : ", ") + std::string(names[i]);
  return out.c_str();
}

}  // namespace host
