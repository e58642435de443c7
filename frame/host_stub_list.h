/* Which host service stubs go where: FRAME_HOST_STUB makes a stub of a
 * service that both modules use (frame/host_stubs.S), WEEKDAY_HOST_STUB one
 * that only the weekday-datetime module uses (weekday/weekday_stubs.S).
 * Both are applied to the one service table of the host interface; the
 * build reads the same table for each module's exports
 * (cmake/host_stub_exports.c). */
#ifndef KELV_FRAME_HOST_STUB_LIST_H
#define KELV_FRAME_HOST_STUB_LIST_H

#include "frame/host_stub.h"

#define FRAME_HOST_STUB(name, vector, routine, result, parameters, users) \
  KELV_WHEN_USED_BY(users, BOTH, HOST_STUB(name, vector, routine))
#define WEEKDAY_HOST_STUB(name, vector, routine, result, parameters, users) \
  KELV_WHEN_USED_BY(users, KELVANOR, HOST_STUB(name, vector, routine))

#endif
