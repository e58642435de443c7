/* Every type of the host interface header, reached from one exported
 * function, so that abidw records them all from this library's debug
 * information and .ci/abi-check compares them with abi/host_interface.abi.
 * The modules' own baselines hold only the types their exports reach. */
#include <kelv/host_interface.h>

#define KELV_ROUTINE_PARAMETER(name, vector, routine, result, parameters, users) name##_routine name,

/* One parameter of each type. */
#define KELV_EVERY_TYPE                                                                                \
    KELV_HOST_SERVICES(KELV_ROUTINE_PARAMETER) \
    host_routine slot, module_control_entry control, registration_entry entry, format_function function, \
    version_query query, const gcb_words* gcb, const host_allocator* allocator, const walk_start* start, \
    const walk_anchor* anchor, const walk_link* link, const walk_node* node, const walk_holder* holder, \
    const walk_table_holder* table_holder, const name_entry* table, const fmtctx* ctx, \
    const image_info* info, const pcn_list* list, const pcn_desc* descriptor, const fmtitem* item, \
    const fmtlist* formats, const fmtfuncs* functions, const verinfo* version

__attribute__((visibility("default"))) void kelv_host_interface_types(KELV_EVERY_TYPE);

void kelv_host_interface_types(KELV_EVERY_TYPE) {
#define KELV_ROUTINE_UNUSED(name, vector, routine, result, parameters, users) (void)name;
  KELV_HOST_SERVICES(KELV_ROUTINE_UNUSED)
  (void)slot, (void)control, (void)entry, (void)function, (void)query, (void)gcb, (void)allocator;
  (void)start, (void)anchor, (void)link, (void)node, (void)holder, (void)table_holder, (void)table;
  (void)ctx, (void)info, (void)list, (void)descriptor, (void)item, (void)formats, (void)functions;
  (void)version;
}
