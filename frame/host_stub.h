/* Assembly macros that make one host service stub (x86-64 System V).
 *
 * A stub reads the gcb from v_global_gcb_anchor (through its hidden alias
 * kelv_own_gcb_anchor, frame/module_control.cpp), clears the calling
 * thread's vector-state byte of its vector, puts the routine identifier
 * vector * 2^32 + routine into r10 (the static-chain register) and
 * tail-calls the routine. It uses only r10, r11 and the flags, so every
 * argument register, integer and vector, and the routine's result pass
 * untouched; the stack is never touched, so the CFI is that of a
 * function's entry.
 *
 * The byte is stored only when it is not 0 already: threads of a host
 * that share one set of vector-state bytes then only read their cache
 * line, instead of taking it from each other on every call. */
#ifndef KELV_FRAME_HOST_STUB_H
#define KELV_FRAME_HOST_STUB_H

#include "frame/gcb_layout.h"

#define STUB_PASTE(a, b, c, d, e, f) a##b##c##d##e##f
#define STUB_ALIAS(name, vector, routine) STUB_PASTE(_, name, _, vector, _, routine)

#define STUB_START(name, vector, routine)                     \
  .globl name;                                                \
  .globl STUB_ALIAS(name, vector, routine);                   \
  .type name, @function;                                      \
  .type STUB_ALIAS(name, vector, routine), @function;         \
  .p2align 4;                                                 \
  name:                                                       \
  STUB_ALIAS(name, vector, routine):                          \
  .cfi_startproc;

#define STUB_END(name, vector, routine)                       \
  .cfi_endproc;                                               \
  .size name, . - name;                                       \
  .size STUB_ALIAS(name, vector, routine), . - name;

#define HOST_STUB(name, vector, routine)                      \
  STUB_START(name, vector, routine)                           \
  movq kelv_own_gcb_anchor(%rip), %r11;                      \
  movq GCB_TSSVEC(%r11), %r10;                                \
  cmpb $0, vector(%r10);                                      \
  je 1f;                                                      \
  movb $0, vector(%r10);                                      \
  1:                                                          \
  movq GCB_VECTORS(%r11), %r11;                               \
  movq 8 * vector(%r11), %r11;                                \
  movabsq $((vector << 32) | routine), %r10;                  \
  jmp *8 * routine(%r11);                                     \
  STUB_END(name, vector, routine)

#endif
