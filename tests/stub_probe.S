/* A host routine that records how a stub called it: the six integer and
 * eight vector argument registers, r10, and the caller's vector-state byte
 * of the vector named in r10 at the moment of the call. It returns
 * PROBE_INT_RESULT in rax and PROBE_DOUBLE_RESULT in xmm0. */

        .text
        .globl stub_probe
        .type stub_probe, @function
        .p2align 4
stub_probe:
        .cfi_startproc
        leaq probe_record(%rip), %r11
        movq %rdi, 0(%r11)
        movq %rsi, 8(%r11)
        movq %rdx, 16(%r11)
        movq %rcx, 24(%r11)
        movq %r8, 32(%r11)
        movq %r9, 40(%r11)
        movq %r10, 48(%r11)
        movsd %xmm0, 56(%r11)
        movsd %xmm1, 64(%r11)
        movsd %xmm2, 72(%r11)
        movsd %xmm3, 80(%r11)
        movsd %xmm4, 88(%r11)
        movsd %xmm5, 96(%r11)
        movsd %xmm6, 104(%r11)
        movsd %xmm7, 112(%r11)
        /* vector-state byte of vector r10 >> 32 */
        movq %r10, %rax
        shrq $32, %rax
        addq 128(%r11), %rax
        movzbl (%rax), %eax
        movb %al, 136(%r11)
        incq 144(%r11)
        movq 152(%r11), %rax
        movsd 160(%r11), %xmm0
        ret
        .cfi_endproc
        .size stub_probe, . - stub_probe

        .bss
        .globl probe_record
        .type probe_record, @object
        .p2align 4
probe_record:
        .zero 168
        .size probe_record, 168

        .section .note.GNU-stack, "", @progbits
