/* The host service stubs that only the weekday-datetime module needs. */
#include "frame/host_stub_list.h"

        .text
KELV_HOST_SERVICES(WEEKDAY_HOST_STUB)

        .section .note.GNU-stack, "", @progbits
