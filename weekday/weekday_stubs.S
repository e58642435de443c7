/* The host service stubs that only the weekday-datetime module needs. */
#include "frame/host_stub.h"
#include "frame/host_stub_list.h"

        .text
WEEKDAY_HOST_STUBS(HOST_STUB)

        .section .note.GNU-stack, "", @progbits
