/* zfmdtda, the DTDATE format function: reads the record's width and
 * decimals as one word and goes on, with the record in rdi and the stack
 * as it found it, to the short form of a registered width with 0 decimals
 * or to the code for any other record (datetime_date/zfmdtda.cpp). Each
 * width costs one comparison and one conditional jump straight into its
 * form; the compiler would jump to a jump, or set up one form's frame for
 * all of them. The default width comes first. The widths are
 * DTDATE_WIDTHS's, which zfmdtda.cpp checks. */

        .text
        .globl zfmdtda
        .type zfmdtda, @function
        .p2align 4
zfmdtda:
        .cfi_startproc
        movq (%rdi), %rax
        cmpq $7, %rax
        je kelv_dtdate_width_7
        cmpq $9, %rax
        je kelv_dtdate_width_9
        cmpq $5, %rax
        je kelv_dtdate_width_5
        cmpq $8, %rax
        je kelv_dtdate_width_8
        cmpq $6, %rax
        je kelv_dtdate_width_6
        jmp kelv_dtdate_any_record
        .cfi_endproc
        .size zfmdtda, . - zfmdtda

        .section .note.GNU-stack, "", @progbits
