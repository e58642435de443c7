// kelv._kelv: libkelv's hosts and names as Python objects, and the array
// call that formats a numpy array of float64 into fixed-width fields with
// the interpreter lock released. The package kelv builds its Python
// interface (input kinds, caches, pandas and Dask) on this.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <kelv/kelv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace {

// Seconds from 1 January 1960 00:00 to 1 January 1970 00:00: 3653 days.
constexpr int64_t kUnixEpochInHostSeconds = 3653 * int64_t{86400};
// numpy's NaT: the smallest int64 of a datetime64 array.
constexpr int64_t kNotATime = std::numeric_limits<int64_t>::min();
// The code point of a byte that the host's character set does not define.
constexpr uint32_t kReplacement = 0xFFFD;
// Below this many values a str array is widened on the calling thread alone.
constexpr size_t kWidenPerThreadMinimum = 1 << 16;
// The field of a call made only for the library's refusal of a width.
constexpr size_t kProbeField = 64;

// A failed call of the library: the Python layer turns it into the
// exception class of its status, with the library's message.
struct library_error {
  kelv_status status;
  std::string message;
};

[[noreturn]] void fail(kelv_status status) { throw library_error{status, kelv_errmsg()}; }

void check(kelv_status status) {
  if (status != KELV_OK) fail(status);
}

class names_handle {
 public:
  explicit names_handle(kelv_names* names) : names_(names) {}
  names_handle(const names_handle&) = delete;
  names_handle& operator=(const names_handle&) = delete;
  ~names_handle() { kelv_names_free(names_); }
  const kelv_names* get() const { return names_; }

  static names_handle* named(const std::string& id) {
    kelv_names* names = nullptr;
    check(kelv_names_named(id.c_str(), &names));
    return new names_handle(names);
  }

  // Texts given as UTF-8, each 1 to 255 bytes; the library checks them.
  static names_handle* custom(const std::vector<std::string>& months,
                              const std::vector<std::string>& weekdays) {
    if (months.size() != 12 || weekdays.size() != 7) {
      throw py::value_error("custom names are 12 months, January first, and 7 weekdays, Sunday first; got " +
                            std::to_string(months.size()) + " months and " +
                            std::to_string(weekdays.size()) + " weekdays");
    }
    std::array<const char*, 12> m{};
    std::array<const char*, 7> w{};
    for (size_t i = 0; i < m.size(); ++i) m[i] = months[i].c_str();
    for (size_t i = 0; i < w.size(); ++i) w[i] = weekdays[i].c_str();
    kelv_names* names = nullptr;
    check(kelv_names_custom(m.data(), w.data(), nullptr, &names));
    return new names_handle(names);
  }

 private:
  kelv_names* names_;
};

struct format_found {
  std::string name;
  int min_width;
  int max_width;
  int default_width;
  std::string module;
};

// One opened host. Its names and missing text are set once, before the
// host is shared; formatting may then run on many threads at once.
class host_handle {
 public:
  explicit host_handle(const std::optional<std::string>& module_path) {
    kelv_status status;
    {
      py::gil_scoped_release unlocked;
      status = kelv_open(module_path ? module_path->c_str() : nullptr, &host_);
    }
    check(status);
    fill_code_points();
  }
  host_handle(const host_handle&) = delete;
  host_handle& operator=(const host_handle&) = delete;
  ~host_handle() { kelv_close(host_); }

  void set_names(const names_handle* names) {
    check(kelv_set_names(host_, names ? names->get() : nullptr));
    fill_code_points();
  }

  void set_missing(const std::optional<py::bytes>& text) {
    if (text) {
      const std::string bytes = *text;
      if (bytes.find('\0') != std::string::npos) throw py::value_error("the missing-value text holds a NUL byte");
      check(kelv_set_missing(host_, bytes.c_str()));
    } else {
      check(kelv_set_missing(host_, nullptr));
    }
  }

  std::string charset() const { return kelv_charset(host_); }

  std::vector<format_found> formats() const {
    std::vector<format_found> found;
    const size_t count = kelv_format_count(host_);
    for (size_t i = 0; i < count; ++i) {
      kelv_format_info info{};
      check(kelv_format_at(host_, i, &info));
      found.push_back(found_from(info));
    }
    return found;
  }

  format_found find(const std::string& name) const {
    kelv_format_info info{};
    check(kelv_find_format(host_, name.c_str(), &info));
    return found_from(info);
  }

  // The code point of each byte of the host's character set: U+FFFD for a
  // byte the set does not define.
  const std::array<uint32_t, 256>& code_points() const { return table_; }

  // Formats values (float64, C-contiguous, any shape) into an array of the
  // same shape: bytes S<width>, or str U<width> decoded from the host's
  // character set. Returns it, and the statuses (int32) when asked for.
  py::tuple format(const py::array& values, const std::string& format_name, int width, int unit,
                   unsigned threads, bool as_bytes, bool with_statuses) {
    if (!py::isinstance<py::array_t<double>>(values) || !(values.flags() & py::array::c_style)) {
      throw py::type_error("values must be a C-contiguous float64 array");
    }
    if (threads < 1) throw py::value_error("threads must be 1 or more");
    const format_found info = find(format_name);
    if (width == 0) width = info.default_width;
    if (width < info.min_width || width > info.max_width) refuse_width(format_name, width, unit);

    const auto size = static_cast<size_t>(values.size());
    const std::vector<py::ssize_t> shape(values.shape(), values.shape() + values.ndim());
    const auto field = static_cast<size_t>(width);
    py::array out(py::dtype((as_bytes ? "S" : "U") + std::to_string(width)), shape);
    py::object statuses = py::none();
    int32_t* status_data = nullptr;
    if (with_statuses) {
      py::array_t<int32_t> s(shape);
      status_data = s.mutable_data();
      statuses = s;
    }
    const auto* data = static_cast<const double*>(values.data());
    auto* base = static_cast<char*>(out.mutable_data());
    kelv_status status;
    {
      py::gil_scoped_release unlocked;
      if (as_bytes) {
        status = kelv_format_array(host_, format_name.c_str(), width, static_cast<kelv_unit>(unit), data,
                                   size, base, field, status_data, threads);
      } else {
        // Each field's bytes go to the last quarter of its UCS-4 slot and
        // are widened in place, from the front: char j is written at 4j,
        // beyond no byte that is still to be read.
        status = kelv_format_array(host_, format_name.c_str(), width, static_cast<kelv_unit>(unit), data,
                                   size, base + 3 * field, 4 * field, status_data, threads);
        if (status == KELV_OK) widen(table_, base, size, field, threads);
      }
    }
    if (status != KELV_OK) fail(status);
    return py::make_tuple(out, statuses);
  }

 private:
  static format_found found_from(const kelv_format_info& info) {
    return {info.name, info.min_width, info.max_width, info.default_width, info.module ? info.module : ""};
  }

  // A width outside the format's range: the library's own refusal, which
  // comes before it looks at the field.
  [[noreturn]] void refuse_width(const std::string& format_name, int width, int unit) const {
    char field[kProbeField];
    const kelv_status status = kelv_format(host_, format_name.c_str(), width, static_cast<kelv_unit>(unit), 0.0,
                                           field, sizeof field, nullptr);
    if (status != KELV_OK) fail(status);
    throw library_error{KELV_ERR_WIDTH, "format " + format_name + ": width " + std::to_string(width) +
                                            " is out of range"};
  }

  void fill_code_points() {
    for (unsigned byte = 0; byte < table_.size(); ++byte) {
      const char in = static_cast<char>(byte);
      char utf8[8];
      size_t length = 0;
      table_[byte] = byte == 0 ? 0 : kReplacement;
      if (byte == 0 || kelv_to_utf8(host_, &in, 1, utf8, sizeof utf8, &length) != KELV_OK) continue;
      const uint32_t code = decode_one(reinterpret_cast<const unsigned char*>(utf8), length);
      if (code != 0) table_[byte] = code;
    }

  }

  // The one code point of a UTF-8 sequence, 0 when it is not exactly one.
  static uint32_t decode_one(const unsigned char* s, size_t length) {
    if (length == 1 && s[0] < 0x80) return s[0];
    if (length == 2 && (s[0] & 0xE0) == 0xC0) return (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
    if (length == 3 && (s[0] & 0xF0) == 0xE0) return (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
    if (length == 4 && (s[0] & 0xF8) == 0xF0) {
      return (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
    }
    return 0;
  }

  // Field i's bytes, at the end of its slot, as UCS-4 from the slot's
  // start: char j is written at 4j, before no byte still to be read.
  static void widen_range(const std::array<uint32_t, 256>& table, char* base, size_t begin, size_t end,
                          size_t field) {
    for (size_t i = begin; i < end; ++i) {
      char* slot = base + i * 4 * field;
      const auto* bytes = reinterpret_cast<const unsigned char*>(slot + 3 * field);
      for (size_t j = 0; j < field; ++j) {
        const uint32_t code = table[bytes[j]];
        std::memcpy(slot + 4 * j, &code, sizeof code);
      }
    }
  }

  static void widen(const std::array<uint32_t, 256>& table, char* base, size_t n, size_t field,
                    unsigned threads) {
    const size_t parts = std::min<size_t>(threads, std::max<size_t>(1, n / kWidenPerThreadMinimum));
    if (parts <= 1) {
      widen_range(table, base, 0, n, field);
      return;
    }
    std::vector<std::thread> workers;
    const size_t step = (n + parts - 1) / parts;
    for (size_t p = 1; p < parts; ++p) {
      const size_t begin = std::min(n, p * step);
      const size_t end = std::min(n, begin + step);
      workers.emplace_back(widen_range, std::cref(table), base, begin, end, field);
    }
    widen_range(table, base, 0, std::min(n, step), field);
    for (std::thread& t : workers) t.join();
  }

  kelv_host* host_ = nullptr;
  std::array<uint32_t, 256> table_{};  // from the names last set
};

// Host seconds from datetime64 ticks of ticks_per_second (> 1: a unit
// below the second) or seconds_per_tick: NaT gives a NaN, a value past
// int64's seconds an infinity. A fraction of a second never rounds a value
// up to the next whole second, so the day it falls on is exact.
py::array_t<double> host_seconds(const py::array_t<int64_t, py::array::c_style>& ticks, int64_t seconds_per_tick,
                                 int64_t ticks_per_second) {
  if (seconds_per_tick < 1 || ticks_per_second < 1) throw py::value_error("a tick's length must be positive");
  const std::vector<py::ssize_t> shape(ticks.shape(), ticks.shape() + ticks.ndim());
  py::array_t<double> out(shape);
  const int64_t* in = ticks.data();
  double* result = out.mutable_data();
  const auto n = static_cast<size_t>(ticks.size());
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  py::gil_scoped_release unlocked;
  for (size_t i = 0; i < n; ++i) {
    const int64_t t = in[i];
    if (t == kNotATime) {
      result[i] = kNaN;
    } else if (ticks_per_second == 1) {
      int64_t s = 0;
      if (__builtin_mul_overflow(t, seconds_per_tick, &s) || __builtin_add_overflow(s, kUnixEpochInHostSeconds, &s)) {
        result[i] = t < 0 ? -kInf : kInf;
      } else {
        result[i] = static_cast<double>(s);
      }
    } else {
      int64_t whole = t / ticks_per_second;
      int64_t rest = t % ticks_per_second;
      if (rest < 0) {
        whole -= 1;
        rest += ticks_per_second;
      }
      whole += kUnixEpochInHostSeconds;  // |whole| is below int64's limit by far
      const double floor_s = static_cast<double>(whole);
      const double next_s = floor_s + 1.0;
      const double s = floor_s + static_cast<double>(rest) / static_cast<double>(ticks_per_second);
      result[i] = s < next_s ? s : std::nextafter(next_s, -kInf);
    }
  }
  return out;
}

}  // namespace

PYBIND11_MODULE(_kelv, m) {
  m.doc() = "libkelv's hosts and names; the package kelv is its interface.";

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const library_error& e) {
      py::object error = py::module_::import("kelv._errors").attr("from_status")(static_cast<int>(e.status), e.message);
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    }
  });

  m.attr("UNIT_HOST_SECONDS") = static_cast<int>(KELV_UNIT_HOST_SECONDS);
  m.attr("UNIT_DAYS") = static_cast<int>(KELV_UNIT_DAYS);
  m.attr("UNIT_UNIX_SECONDS") = static_cast<int>(KELV_UNIT_UNIX_SECONDS);
  m.attr("UNIX_EPOCH_IN_HOST_SECONDS") = kUnixEpochInHostSeconds;
  m.def("version", [] { return std::string(kelv_version()); }, "The library's version at run time.");

  py::class_<names_handle>(m, "Names", "Month and weekday names as the library holds them.")
      .def_static("named", &names_handle::named, py::arg("id"))
      .def_static("custom", &names_handle::custom, py::arg("months"), py::arg("weekdays"));

  py::class_<host_handle>(m, "Host", "An opened host; names and missing text are set before it is shared.")
      .def(py::init<const std::optional<std::string>&>(), py::arg("module_path") = py::none())
      .def("set_names", &host_handle::set_names, py::arg("names").none(true))
      .def("set_missing", &host_handle::set_missing, py::arg("text").none(true))
      .def_property_readonly("charset", &host_handle::charset)
      .def("code_points", [](const host_handle& h) {
        const std::array<uint32_t, 256>& table = h.code_points();
        return std::vector<uint32_t>(table.begin(), table.end());
      })
      .def("formats",
           [](const host_handle& h) {
             py::list found;
             for (const format_found& f : h.formats()) {
               found.append(py::make_tuple(f.name, f.min_width, f.max_width, f.default_width, f.module));
             }
             return found;
           })
      .def("find",
           [](const host_handle& h, const std::string& name) {
             const format_found f = h.find(name);
             return py::make_tuple(f.name, f.min_width, f.max_width, f.default_width, f.module);
           },
           py::arg("name"))
      .def("format", &host_handle::format, py::arg("values").noconvert(), py::arg("format"), py::arg("width"),
           py::arg("unit"), py::arg("threads"), py::arg("as_bytes"), py::arg("statuses"));

  m.def("host_seconds", &host_seconds, py::arg("ticks"), py::arg("seconds_per_tick"), py::arg("ticks_per_second"),
        "Host seconds (float64) from datetime64 ticks as int64.");
}
