/* Run through the C preprocessor when the build is configured (see
 * cmake/kelv_module.cmake); what comes out is CMake code that sets the
 * names every module exports of its frame and under which it exports its
 * host service stubs. The names come from the lists of the host interface
 * and the stubs' own alias macro, so each is written down once. */
#include "frame/host_stub.h"

#define KELV_FRAME_EXPORT_NAME(name, kind, size) name
#define KELV_SHARED_STUB_NAMES(name, vector, routine, result, parameters, users) \
  KELV_WHEN_USED_BY(users, BOTH, name STUB_ALIAS(name, vector, routine))
#define KELV_WEEKDAY_STUB_NAMES(name, vector, routine, result, parameters, users) \
  KELV_WHEN_USED_BY(users, KELVANOR, name STUB_ALIAS(name, vector, routine))

set(KELV_FRAME_EXPORTS KELV_FRAME_EXPORTS(KELV_FRAME_EXPORT_NAME))
set(KELV_FRAME_STUB_EXPORTS KELV_HOST_SERVICES(KELV_SHARED_STUB_NAMES))
set(KELV_WEEKDAY_STUB_EXPORTS KELV_HOST_SERVICES(KELV_WEEKDAY_STUB_NAMES))
