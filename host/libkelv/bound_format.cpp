// A format bound once to a width and a unit, called a value at a time
// with no lookup: the module is called as kelv_format calls it, through
// a record and a cell of the formatter's own, filled once.
#include <cstring>

#include "host/libkelv/failure.h"
#include "host/libkelv/formatting.h"

struct kelv_formatter {
  format_function function;
  kelv_unit unit;
  const host::routine_context* context;
  fmtctx record;
  double cell;
};

using libkelv::fail;

extern "C" {

kelv_status kelv_formatter_open(const kelv_host* host, const char* format, int width, kelv_unit unit,
                                kelv_formatter** formatter) {
  if (formatter == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_formatter_open: a null formatter pointer");
  *formatter = nullptr;
  return libkelv::guarded([&] {
    const host::format_entry* entry = nullptr;
    int32_t chosen = 0;
    if (kelv_status s = libkelv::resolve(host, format, width, unit, entry, chosen); s != KELV_OK) return s;
    auto* made = new kelv_formatter{entry->function, unit, &host->reference.calling_context(), {}, 0.0};
    std::memset(&made->record, 0, sizeof made->record);
    made->record.width = chosen;
    made->record.width2 = chosen;
    made->record.flags = FMT_VALIDATE;
    *formatter = made;
    return KELV_OK;
  });
}

kelv_status kelv_formatter_call(kelv_formatter* formatter, double value, char* field, int32_t* status) {
  if (formatter == nullptr || field == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_formatter_call: a null pointer");
  const host::calling_host_scope scope(*formatter->context);
  formatter->cell = libkelv::host_seconds_of(formatter->unit, value);
  formatter->record.value = &formatter->cell;
  formatter->record.decimals = 0;
  formatter->record.out = field;
  const int32_t own_status = formatter->function(&formatter->record);
  if (status != nullptr) *status = own_status;
  return KELV_OK;
}

int kelv_formatter_width(const kelv_formatter* formatter) { return formatter != nullptr ? formatter->record.width : 0; }

void kelv_formatter_close(kelv_formatter* formatter) { delete formatter; }

}  // extern "C"
