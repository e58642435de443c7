/* Every host service stub: (name, routine vector, routine number).
 * FRAME_HOST_STUBS go into both modules; WEEKDAY_HOST_STUBS only into the
 * weekday-datetime module, the only one that asks for weekdays and words.
 * The one list of stubs: the assembly expands it, and so does the build, for
 * each module's exports (cmake/host_stub_exports.c). */
#ifndef KELV_FRAME_HOST_STUB_LIST_H
#define KELV_FRAME_HOST_STUB_LIST_H

#include "frame/gcb_layout.h"

#define FRAME_HOST_STUBS(X)            \
  X(xexit, VEC_SYSTEM, RTN_XEXIT)      \
  X(zfmmiss, VEC_SYSTEM, RTN_ZFMMISS)  \
  X(zday, VEC_DATE, RTN_ZDAY)          \
  X(zjuldat, VEC_DATE, RTN_ZJULDAT)    \
  X(zymdjul, VEC_DATE, RTN_ZYMDJUL)

#define WEEKDAY_HOST_STUBS(X)          \
  X(zwekday, VEC_DATE, RTN_ZWEKDAY)    \
  X(zwrdmdy, VEC_DATE, RTN_ZWRDMDY)

#endif
