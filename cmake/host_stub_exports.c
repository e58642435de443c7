/* Run through the C preprocessor when the build is configured (see
 * cmake/kelv_module.cmake); what comes out is CMake code that sets the
 * names under which the modules export their host service stubs. The
 * names come from the same lists and the same alias macro as the stubs'
 * assembly, so the list of stubs is written down once. */
#include "frame/host_stub.h"
#include "frame/host_stub_list.h"

#define KELV_STUB_EXPORT_NAMES(name, vector, routine) name STUB_ALIAS(name, vector, routine)

set(KELV_FRAME_STUB_EXPORTS FRAME_HOST_STUBS(KELV_STUB_EXPORT_NAMES))
set(KELV_WEEKDAY_STUB_EXPORTS WEEKDAY_HOST_STUBS(KELV_STUB_EXPORT_NAMES))
