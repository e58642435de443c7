// Modules loaded, registered, used and unloaded again and again, and two
// copies of one module file side by side. This test loads the modules
// itself and never through the shared fixture, so that every unload
// really takes the library out of the process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/refhost/host_calendar.h"
#include "tests/module_fixture.h"

namespace {

constexpr int kCycles = 1000;

struct module_file {
  const char* file;
  int32_t width;  // a width whose text comes from the host's name table
};

// kelvanor at width 12 shows the weekday name alone; kelvamit at width 5
// shows ddMMM: both read their host's table, nothing else that is shared.
const module_file kModules[] = {{"kelvanor.so", 12}, {"kelvamit.so", 5}};

std::string module_path(const char* file) { return host::build_module_dir() + "/" + file; }

void* gcb_anchor(const host::loaded_module& m) { return *static_cast<void* const*>(m.symbol("v_global_gcb_anchor")); }

// Monday, 9 March 2026, at noon, in the host's seconds.
double sample_seconds() {
  const int64_t day = host::days_from_civil({2026, 3, 9});
  return kelv_test::seconds_of_day(day) + 43200.0;
}

struct formatted {
  int32_t status;
  std::string field;
};

formatted format_with(const host::loaded_module& m, int32_t width) {
  kelv_test::guarded_field field(width);
  double value = sample_seconds();
  fmtctx ctx = kelv_test::make_record(&value, field, width);
  formatted r{m.formats().at(0).function(&ctx), field.text()};
  EXPECT_TRUE(field.guards_intact());
  return r;
}

// What the sample shows with a host's names at the module's width.
std::string expected_text(const module_file& mf, const host::name_set& names) {
  const std::string weekday = names.weekdays[host::weekday_from_days(host::days_from_civil({2026, 3, 9})) - 1];
  if (std::string(mf.file) == "kelvanor.so") return std::string(mf.width - weekday.size(), ' ') + weekday;
  return "09" + names.months[2].substr(0, 3);
}

TEST(LoadCycle, LoadRegisterFormatUnloadManyTimes) {
  host::reference_host hosts[2];
  for (const module_file& mf : kModules) {
    SCOPED_TRACE(mf.file);
    const std::string path = module_path(mf.file);
    const std::string expected = expected_text(mf, host::english_names());
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      host::reference_host& h = hosts[cycle % 2];
      // A fresh load starts with the anchors zero: nothing survives an unload.
      void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(handle, nullptr) << dlerror();
      ASSERT_EQ(*static_cast<void**>(dlsym(handle, "v_global_gcb_anchor")), nullptr) << "cycle " << cycle;

      host::load_result loaded = host::load_module(path, h);
      ASSERT_TRUE(loaded.module) << loaded.error;
      ASSERT_EQ(gcb_anchor(*loaded.module), h.gcb());
      const formatted got = format_with(*loaded.module, mf.width);
      ASSERT_EQ(got.status, RC_OK) << "cycle " << cycle;
      ASSERT_EQ(got.field, expected) << "cycle " << cycle;

      loaded.module.reset();
      ASSERT_EQ(dlclose(handle), 0);
      ASSERT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after cycle " << cycle;
    }
  }
}

TEST(LoadCycle, TwoCopiesOfOneFileKeepSeparateAnchors) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelv_load_cycle_" + std::to_string(getpid()));
  for (const module_file& mf : kModules) {
    SCOPED_TRACE(mf.file);
    std::filesystem::create_directories(dir / "first");
    std::filesystem::create_directories(dir / "second");
    const std::filesystem::path first = dir / "first" / mf.file;
    const std::filesystem::path second = dir / "second" / mf.file;
    std::filesystem::copy_file(module_path(mf.file), first, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(module_path(mf.file), second, std::filesystem::copy_options::overwrite_existing);

    host::reference_host english;
    host::reference_host dutch;
    dutch.use_names(host::dutch_names());
    english.use_names(host::english_names());
    host::load_result a = host::load_module(first.string(), english);
    host::load_result b = host::load_module(second.string(), dutch);
    ASSERT_TRUE(a.module) << a.error;
    ASSERT_TRUE(b.module) << b.error;

    // Two libraries, each with its own globals pointing at its own host.
    EXPECT_NE(a.module->symbol("v_global_gcb_anchor"), b.module->symbol("v_global_gcb_anchor"));
    EXPECT_NE(a.module->symbol("mcn_main"), b.module->symbol("mcn_main"));
    EXPECT_EQ(gcb_anchor(*a.module), english.gcb());
    EXPECT_EQ(gcb_anchor(*b.module), dutch.gcb());
    // Each registered through its own host's allocator.
    EXPECT_EQ(english.allocator().requests().size(), 2u);
    EXPECT_EQ(dutch.allocator().requests().size(), 2u);

    // Formatting through either copy reaches only that copy's host.
    for (int round = 0; round < 3; ++round) {
      const formatted from_a = format_with(*a.module, mf.width);
      const formatted from_b = format_with(*b.module, mf.width);
      EXPECT_EQ(from_a.status, RC_OK);
      EXPECT_EQ(from_b.status, RC_OK);
      EXPECT_EQ(from_a.field, expected_text(mf, host::english_names()));
      EXPECT_EQ(from_b.field, expected_text(mf, host::dutch_names()));
    }

    // Unloading one copy leaves the other working.
    a.module.reset();
    EXPECT_EQ(format_with(*b.module, mf.width).field, expected_text(mf, host::dutch_names()));
    EXPECT_EQ(gcb_anchor(*b.module), dutch.gcb());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
