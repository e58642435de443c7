/* The host service stubs that both modules carry. */
#include "frame/host_stub.h"
#include "frame/host_stub_list.h"

        .text
FRAME_HOST_STUBS(HOST_STUB)

        .section .note.GNU-stack, "", @progbits
