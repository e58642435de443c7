/* gcb offsets, routine vectors and routine numbers for code that wants
 * only the numbers (the host stubs' assembly); they are defined with the
 * rest of the host interface. */
#ifndef KELV_FRAME_GCB_LAYOUT_H
#define KELV_FRAME_GCB_LAYOUT_H

#include "kelv/host_interface.h"

#endif
