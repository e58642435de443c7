/* The host service stubs that both modules carry. */
#include "frame/host_stub_list.h"

        .text
KELV_HOST_SERVICES(FRAME_HOST_STUB)

        .section .note.GNU-stack, "", @progbits
