// The walk from the gcb to the host's name table.
#include "frame/name_table_walk.h"

const frame::name_entry* frame::find_name_table() { return walk_to_name_table(); }
