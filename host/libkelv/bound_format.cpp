// A format bound once to a width and a unit, called a value at a time
// with no lookup: the same call of the module as kelv_format makes.
#include <memory>

#include "host/libkelv/failure.h"
#include "host/libkelv/formatting.h"

struct kelv_formatter {
  libkelv::array_job job;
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
    *formatter = new kelv_formatter{{entry->function, chosen, unit, nullptr, nullptr, static_cast<size_t>(chosen),
                                     nullptr, &host->reference.calling_context()}};
    return KELV_OK;
  });
}

kelv_status kelv_formatter_call(kelv_formatter* formatter, double value, char* field, int32_t* status) {
  if (formatter == nullptr || field == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_formatter_call: a null pointer");
  int32_t own_status = 0;
  libkelv::array_job job = formatter->job;
  job.values = &value;
  job.out = field;
  job.statuses = &own_status;
  libkelv::format_part(job, 0, 1);
  if (status != nullptr) *status = own_status;
  return KELV_OK;
}

int kelv_formatter_width(const kelv_formatter* formatter) { return formatter != nullptr ? formatter->job.width : 0; }

void kelv_formatter_close(kelv_formatter* formatter) { delete formatter; }

}  // extern "C"
