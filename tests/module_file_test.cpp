// Module files as users hand them over: cut short, empty, not ELF, for
// another machine, a directory, a FIFO or a device; changed after the
// check; named without a slash; found through --module, KELV_MODULE_PATH
// or an installation that was moved. Each damaged file is made at test
// time from the built kelvamit.so.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/refhost/host_calendar.h"
#include "host/protocol/module_file.h"
#include "host/loader/module_loader.h"
#include "tests/module_fixture.h"
#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const bytes& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()),
                                                                 static_cast<std::streamsize>(b.size()));
}

fs::path built_module(const char* file) { return fs::path(host::build_module_dir()) / file; }

// 2026-03-09 at noon in the host's seconds; DTDATE shows it as 09Mar26.
double sample_seconds() { return kelv_test::seconds_of_day(host::days_from_civil({2026, 3, 9})) + 43200.0; }
constexpr char kSampleDtdate[] = "09Mar26";
// fmthost widths DTDATE 2026-03-09: widths 5 to 9.
constexpr char kSampleDtdateWidths[] = "5  09Mar\n6   09Mar\n7  09Mar26\n8   09Mar26\n9  09Mar2026\n";

std::string format_dtdate(const host::loaded_module& m) {
  const host::format_entry* f = m.find_format("DTDATE");
  if (!f) return "(no DTDATE)";
  kelv_test::guarded_field field(7);
  double value = sample_seconds();
  fmtctx ctx = kelv_test::make_record(&value, field, 7);
  return f->function(&ctx) == RC_OK ? field.text() : "(refused)";
}

// A fresh directory per test.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/module_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  kelv_test::program_run fmthost(const std::vector<std::string>& args, kelv_test::run_options options = {}) {
    options.env.emplace("KELV_MODULE_PATH", std::nullopt);
    std::vector<std::string> argv = {FMTHOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return kelv_test::run_program(argv, options);
  }

  fs::path dir_;
};

// ---- damaged files ---------------------------------------------------------------

// Puts the damaged file into dir and returns the path a user would give.
using file_maker = std::function<std::string(const fs::path& dir, const bytes& module)>;

file_maker with_bytes(std::function<bytes(bytes)> damage) {
  return [damage](const fs::path& dir, const bytes& module) {
    const fs::path path = dir / "damaged.so";
    write_bytes(path, damage(module));
    return path.string();
  };
}

file_maker cut_at(size_t size) {
  return with_bytes([size](bytes b) { return bytes(b.begin(), b.begin() + static_cast<long>(size)); });
}

// The header field at offset set to value.
template <typename T>
file_maker header_field(size_t offset, T value) {
  return with_bytes([offset, value](bytes b) {
    std::memcpy(b.data() + offset, &value, sizeof value);
    return b;
  });
}

// The offset in b of the program header of its dynamic segment; 0 when
// it has none.
size_t dynamic_header_at(const bytes& b) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  for (size_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    const size_t at = eh.e_phoff + i * sizeof ph;
    std::memcpy(&ph, b.data() + at, sizeof ph);
    if (ph.p_type == PT_DYNAMIC) return at;
  }
  return 0;
}

// The dynamic segment said to lie far past every loadable segment.
bytes dynamic_moved_away(bytes b) {
  const size_t at = dynamic_header_at(b);
  Elf64_Phdr ph;
  std::memcpy(&ph, b.data() + at, sizeof ph);
  ph.p_vaddr = ph.p_paddr = 0x40000000;
  std::memcpy(b.data() + at, &ph, sizeof ph);
  return b;
}

// The file with DF_1_NODELETE added to its DT_FLAGS_1: the dynamic loader
// then keeps the library after its last dlclose.
bytes never_unloaded(bytes b) {
  Elf64_Phdr ph;
  std::memcpy(&ph, b.data() + dynamic_header_at(b), sizeof ph);
  for (size_t at = ph.p_offset; at + sizeof(Elf64_Dyn) <= ph.p_offset + ph.p_filesz; at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn d;
    std::memcpy(&d, b.data() + at, sizeof d);
    if (d.d_tag != DT_FLAGS_1) continue;
    d.d_un.d_val |= DF_1_NODELETE;
    std::memcpy(b.data() + at, &d, sizeof d);
  }
  return b;
}

// The file with the name of its first strongly imported symbol changed
// (last letter made 'Q') to one that no library defines; returns the new
// name. Found through the section headers, which the built module has.
std::string import_an_unknown_symbol(bytes& b) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  auto section = [&](size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, b.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr names = section(symbols.sh_link);
    for (size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, b.data() + symbols.sh_offset + k * sizeof sym, sizeof sym);
      if (sym.st_shndx != SHN_UNDEF || ELF64_ST_BIND(sym.st_info) != STB_GLOBAL || sym.st_name == 0) continue;
      char* name = reinterpret_cast<char*>(b.data() + names.sh_offset + sym.st_name);
      name[std::strlen(name) - 1] = 'Q';
      return name;
    }
  }
  return "(no import)";
}

struct damaged_case {
  const char* name;
  file_maker make;
  const char* reason;  // after "<path> is not a module: "
};

void PrintTo(const damaged_case& c, std::ostream* os) { *os << c.name; }

const damaged_case kDamaged[] = {
    {"cut_at_5000", cut_at(5000), "a loadable segment lies outside the file"},
    {"cut_at_12000", cut_at(12000), "a loadable segment lies outside the file"},
    {"cut_at_14000", cut_at(14000), "a loadable segment lies outside the file"},
    {"cut_at_16000", cut_at(16000), "a loadable segment lies outside the file"},
    {"cut_in_the_header", cut_at(40), "truncated ELF header"},
    {"empty", cut_at(0), "the file is empty"},
    {"text", with_bytes([](bytes) { return bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }), "not an ELF file"},
    {"elf32", header_field<uint8_t>(EI_CLASS, ELFCLASS32), "not a 64-bit ELF file"},
    {"big_endian", header_field<uint8_t>(EI_DATA, ELFDATA2MSB), "not a little-endian ELF file"},
    {"for_aarch64", header_field<uint16_t>(offsetof(Elf64_Ehdr, e_machine), EM_AARCH64),
     "not for x86-64 (ELF machine 183)"},
    {"an_executable", header_field<uint16_t>(offsetof(Elf64_Ehdr, e_type), ET_EXEC),
     "not a shared object (ELF type 2)"},
    {"dynamic_segment_outside", with_bytes(dynamic_moved_away), "the dynamic segment lies outside the loadable segments"},
    {"directory",
     [](const fs::path& dir, const bytes&) {
       fs::create_directory(dir / "d.so");
       return (dir / "d.so").string();
     },
     "it is a directory"},
    {"fifo",
     [](const fs::path& dir, const bytes&) {
       const fs::path p = dir / "f.so";
       return mkfifo(p.c_str(), 0600) == 0 ? p.string() : std::string("(mkfifo failed)");
     },
     "it is a FIFO, not a regular file"},
    {"device", [](const fs::path&, const bytes&) { return std::string("/dev/null"); },
     "it is a character device, not a regular file"},
};

class DamagedFile : public ScratchTest, public ::testing::WithParamInterface<damaged_case> {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    path_ = GetParam().make(dir_, read_bytes(built_module("kelvamit.so")));
    expected_ = path_ + " is not a module: " + GetParam().reason;
  }
  std::string path_, expected_;
};

TEST_P(DamagedFile, LoaderNamesTheFileAndTheReason) {
  const host::module_file_result opened = host::open_module_file(path_);
  EXPECT_EQ(opened.file, nullptr);
  EXPECT_EQ(opened.error, expected_);
  host::reference_host h;
  const host::load_result loaded = host::load_module(path_, h);
  EXPECT_EQ(loaded.module, nullptr);
  EXPECT_EQ(loaded.error, expected_);
}

// Status 2 and one line, never a signal, from every command that reads it.
TEST_P(DamagedFile, FmthostSaysOneLineAndExitsWith2) {
  const std::vector<std::vector<std::string>> commands = {
      {"--module", path_, "format", "DTDATE", "0"},
      {"--module", path_, "widths", "DTDATE", "0"},
      {"info", path_},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front() == "info" ? "info" : args[2]);
    const kelv_test::program_run r = fmthost(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "fmthost: " + expected_ + "\n");
    EXPECT_EQ(r.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DamagedFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the checked bytes are the loaded bytes ------------------------------------------

class SealedCopy : public ScratchTest {};

TEST_F(SealedCopy, AFileChangedAfterTheCheckLoadsAsChecked) {
  const bytes module = read_bytes(built_module("kelvamit.so"));
  const fs::path path = dir_ / "kelvamit.so";
  write_bytes(path, module);
  const host::module_file_result opened = host::open_module_file(path.string());
  ASSERT_NE(opened.file, nullptr) << opened.error;
  EXPECT_EQ(opened.file->path(), path.string());
  EXPECT_EQ(opened.file->bytes(), module);

  // Cut short and then rewritten between the check and the load.
  ::truncate(path.c_str(), 5000);
  write_bytes(path, bytes(module.size(), 0xCC));
  host::reference_host h;
  host::load_result loaded = host::load_module(*opened.file, h);
  ASSERT_NE(loaded.module, nullptr) << loaded.error;
  EXPECT_EQ(loaded.module->path(), path.string());
  EXPECT_EQ(format_dtdate(*loaded.module), kSampleDtdate);
}

TEST_F(SealedCopy, ALoadedModuleOutlivesItsFileBeingCutShort) {
  const fs::path path = dir_ / "kelvamit.so";
  fs::copy_file(built_module("kelvamit.so"), path);
  host::reference_host h;
  host::load_result loaded = host::load_module(path.string(), h);
  ASSERT_NE(loaded.module, nullptr) << loaded.error;
  // A library mapped from the file itself would fault here (SIGBUS).
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  EXPECT_EQ(format_dtdate(*loaded.module), kSampleDtdate);
}

TEST_F(SealedCopy, CannotBeWrittenResizedOrUnsealed) {
  const host::module_file_result opened = host::open_module_file(built_module("kelvamit.so").string());
  ASSERT_NE(opened.file, nullptr) << opened.error;
  const int fd = opened.file->fd();
  EXPECT_EQ(fcntl(fd, F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  EXPECT_EQ(pwrite(fd, "x", 1, 0), -1);
  EXPECT_EQ(ftruncate(fd, 100), -1);
  EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_FUTURE_WRITE), -1);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), opened.file->bytes().size());
}

// One file loaded twice, into two hosts: two libraries, each started by
// its own host; and a file loaded after another was unloaded is that file.
TEST_F(SealedCopy, EachLoadIsALibraryOfItsOwn) {
  const host::module_file_result opened = host::open_module_file(built_module("kelvamit.so").string());
  ASSERT_NE(opened.file, nullptr) << opened.error;
  host::reference_host first_host, second_host;
  host::load_result first = host::load_module(*opened.file, first_host);
  host::load_result second = host::load_module(*opened.file, second_host);
  ASSERT_NE(first.module, nullptr) << first.error;
  ASSERT_NE(second.module, nullptr) << second.error;
  EXPECT_NE(first.module->symbol("v_global_gcb_anchor"), second.module->symbol("v_global_gcb_anchor"));
  EXPECT_EQ(*static_cast<void* const*>(first.module->symbol("v_global_gcb_anchor")), first_host.gcb());
  EXPECT_EQ(*static_cast<void* const*>(second.module->symbol("v_global_gcb_anchor")), second_host.gcb());

  for (int round = 0; round < 3; ++round) {
    host::reference_host h;
    host::load_result date = host::load_module(built_module("kelvamit.so").string(), h);
    ASSERT_NE(date.module, nullptr) << date.error;
    date.module.reset();
    host::load_result weekday = host::load_module(built_module("kelvanor.so").string(), h);
    ASSERT_NE(weekday.module, nullptr) << weekday.error;
    ASSERT_EQ(weekday.module->formats().size(), 1u);
    EXPECT_EQ(weekday.module->formats()[0].name, "DTWKDATX") << "round " << round;
  }
}

// What the dynamic loader says names the user's file, not the descriptor
// the sealed copy was opened through.
TEST_F(SealedCopy, LoaderMessagesNameTheUsersFile) {
  const fs::path path = dir_ / "unresolved.so";
  bytes module = read_bytes(built_module("kelvamit.so"));
  const std::string unknown = import_an_unknown_symbol(module);
  write_bytes(path, module);
  host::reference_host h;
  const host::load_result r = host::load_module(path.string(), h);
  EXPECT_EQ(r.module, nullptr);
  const std::string head = "cannot load module " + path.string() + ": not a loadable shared library (" + path.string() + ": ";
  EXPECT_EQ(r.error.substr(0, head.size()), head) << r.error;
  EXPECT_NE(r.error.find(unknown), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find("/proc/self/fd"), std::string::npos) << r.error;
}

// A library that stays after its unload keeps the descriptor name it was
// opened through; the next file must not be taken for it.
TEST_F(SealedCopy, ALibraryLeftLoadedIsNotTakenForTheNextFile) {
  const fs::path sticky = dir_ / "sticky.so";
  write_bytes(sticky, never_unloaded(read_bytes(built_module("kelvamit.so"))));
  host::reference_host h;
  for (int round = 0; round < 3; ++round) {
    host::load_result date = host::load_module(sticky.string(), h);
    ASSERT_NE(date.module, nullptr) << date.error;
    ASSERT_NE(date.module->find_format("DTDATE"), nullptr);
    date.module.reset();
    host::load_result weekday = host::load_module(built_module("kelvanor.so").string(), h);
    ASSERT_NE(weekday.module, nullptr) << weekday.error;
    ASSERT_EQ(weekday.module->formats().size(), 1u);
    EXPECT_EQ(weekday.module->formats()[0].name, "DTWKDATX") << "round " << round;
  }
}

// The build's own outputs may be loaded from their files, for profilers
// and debuggers: the library is the file itself, while the checked load
// is an unnamed copy.
TEST(InPlace, ABuildOutputLoadsAsItsOwnFile) {
  const std::string path = built_module("kelvamit.so").string();
  auto object_of = [](const host::loaded_module& m) {
    Dl_info info{};
    const host::format_entry* f = m.find_format("DTDATE");
    return f && dladdr(reinterpret_cast<const void*>(f->function), &info) != 0 && info.dli_fname
               ? std::string(info.dli_fname)
               : std::string("(no object)");
  };
  host::reference_host h;
  host::load_result in_place = host::load_module_in_place(path, h);
  ASSERT_NE(in_place.module, nullptr) << in_place.error;
  EXPECT_EQ(in_place.module->path(), path);
  EXPECT_EQ(format_dtdate(*in_place.module), kSampleDtdate);
  EXPECT_EQ(object_of(*in_place.module), path);
  host::load_result sealed = host::load_module(path, h);
  ASSERT_NE(sealed.module, nullptr) << sealed.error;
  EXPECT_EQ(object_of(*sealed.module).rfind("/proc/self/fd/", 0), 0u) << object_of(*sealed.module);

  const host::load_result missing = host::load_module_in_place("/nonexistent/kelvamit.so", h);
  EXPECT_EQ(missing.module, nullptr);
  EXPECT_EQ(missing.error.rfind("cannot load module /nonexistent/kelvamit.so: not a loadable shared library (", 0), 0u)
      << missing.error;
}

// ---- which file a name means -------------------------------------------------------

class ModuleNames : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    fs::create_directory(dir_ / "good");
    fs::create_directory(dir_ / "cut");
    fs::copy_file(built_module("kelvamit.so"), dir_ / "good" / "kelvamit.so");
    const bytes module = read_bytes(built_module("kelvamit.so"));
    write_bytes(dir_ / "cut" / "kelvamit.so", bytes(module.begin(), module.begin() + 5000));
  }
};

// The file of the current directory, whatever LD_LIBRARY_PATH says.
TEST_F(ModuleNames, ABareNameIsAFileOfTheCurrentDirectory) {
  const struct {
    const char* cwd;
    const char* library_path;
  } cases[] = {{"good", "cut"}, {"cut", "good"}, {".", "good"}};
  const std::string cut_line = "fmthost: kelvamit.so is not a module: a loadable segment lies outside the file\n";
  const std::string missing_line = "fmthost: no module \"kelvamit.so\": no file of that name in the current "
                                   "directory (a module name without .so is looked for in " +
                                   host::build_module_dir() + ")\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("in ") + c.cwd + ", LD_LIBRARY_PATH " + c.library_path);
    kelv_test::run_options options;
    options.cwd = dir_ / c.cwd;
    options.env["LD_LIBRARY_PATH"] = (dir_ / c.library_path).string();
    const kelv_test::program_run formatted = fmthost({"--module", "kelvamit.so", "format", "DTDATE", "2026-03-09"}, options);
    const kelv_test::program_run info = fmthost({"info", "kelvamit.so"}, options);
    if (std::string(c.cwd) == "good") {
      EXPECT_EQ(formatted.status, 0) << formatted.err;
      EXPECT_EQ(formatted.out, std::string(kSampleDtdate) + "\n");
      EXPECT_EQ(info.status, 0) << info.err;
      EXPECT_NE(info.out.find("  path                kelvamit.so\n"), std::string::npos) << info.out;
    } else {
      const std::string& line = std::string(c.cwd) == "cut" ? cut_line : missing_line;
      EXPECT_EQ(formatted.status, 2);
      EXPECT_EQ(formatted.err, line);
      EXPECT_EQ(info.status, 2);
      EXPECT_EQ(info.err, line);
    }
  }
}

TEST_F(ModuleNames, ModuleOptionTakesANameOrAPath) {
  const std::string not_found = "fmthost: no module \"kelvanox\": no file of that name in the current directory, "
                                "and no kelvanox.so in " + host::build_module_dir() + "\n";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;  // nullptr: not compared
    const char* err;
  } cases[] = {
      {{"--module", "kelvanor", "format", "DTWKDATX", "2026-03-09"}, 0, "         Monday, 9 March 2026\n", ""},
      {{"--module", "kelvamit", "format", "DTDATE", "2026-03-09"}, 0, "09Mar26\n", ""},
      {{"--module", "kelvamit", "format", "DTWKDATX", "2026-03-09"}, 2, "",
       "fmthost: unknown format \"DTWKDATX\"; known formats: DTDATE\n"},
      {{"--module", "kelvamit", "--module", "kelvanor", "widths", "DTDATE", "2026-03-09"}, 0, kSampleDtdateWidths, ""},
      {{"--module", "./good/kelvamit.so", "format", "DTDATE", "2026-03-09"}, 0, "09Mar26\n", ""},
      // Not found: the message says where the module was looked for.
      {{"--module", "kelvanox", "format", "DTDATE", "0"}, 2, "", not_found.c_str()},
      {{"info", "kelvanox"}, 2, "", not_found.c_str()},
      // A directory of the module's name is no module file of the current
      // directory: the name is looked for as when nothing is there.
      {{"--module", "kelvanor", "format", "DTWKDATX", "2026-03-09"}, 0, "         Monday, 9 March 2026\n", ""},
      {{"info", "kelvanor"}, 0, nullptr, ""},
  };
  kelv_test::run_options options;
  options.cwd = dir_;
  fs::create_directory(dir_ / "kelvanor");
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const kelv_test::program_run r = fmthost(c.args, options);
    EXPECT_EQ(r.status, c.status);
    if (c.out) {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, c.err);
  }
}

// A *.so of the search path that does not load is named with its reason;
// the others are used, and the status says that not all was well.
TEST_F(ModuleNames, ABadModuleOfTheSearchPathIsReported) {
  const fs::path searched = dir_ / "searched";
  fs::create_directory(searched);
  fs::copy_file(built_module("kelvamit.so"), searched / "kelvamit.so");
  fs::copy_file(dir_ / "cut" / "kelvamit.so", searched / "broken.so");
  fs::create_directory(searched / "folder.so");
  std::ofstream(searched / "notes.txt") << "not named like a module\n";
  kelv_test::run_options options;
  options.env["KELV_MODULE_PATH"] = searched.string();
  const std::string reported = "fmthost: " + (searched / "broken.so").string() +
                               " is not a module: a loadable segment lies outside the file (skipped)\n"
                               "fmthost: " + (searched / "folder.so").string() +
                               " is not a module: it is a directory (skipped)\n";

  const kelv_test::program_run formatted = kelv_test::run_program({FMTHOST_PATH, "format", "DTDATE", "2026-03-09"}, options);
  EXPECT_EQ(formatted.status, 1);
  EXPECT_EQ(formatted.out, "09Mar26\n");
  EXPECT_EQ(formatted.err, reported);

  const kelv_test::program_run widths = kelv_test::run_program({FMTHOST_PATH, "widths", "DTDATE", "2026-03-09"}, options);
  EXPECT_EQ(widths.status, 1);
  EXPECT_EQ(widths.out, kSampleDtdateWidths);
  EXPECT_EQ(widths.err, reported);

  const kelv_test::program_run unknown = kelv_test::run_program({FMTHOST_PATH, "format", "DTWKDATX", "0"}, options);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, reported + "fmthost: unknown format \"DTWKDATX\"; known formats: DTDATE\n");
}

// ---- an installation knows no build tree -------------------------------------------

class Installation : public ScratchTest {};

TEST_F(Installation, AMovedPrefixFindsItsOwnModulesAndNoOthers) {
  const fs::path first = dir_ / "first";
  const kelv_test::program_run install =
      kelv_test::run_program({CMAKE_COMMAND, "--install", KELV_BUILD_DIR, "--prefix", first.string()}, {});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const fs::path moved = dir_ / "moved";
  fs::rename(first, moved);
  const std::string tool = (moved / "bin" / "fmthost").string();
  const fs::path modules = moved / "lib" / "kelv";
  ASSERT_TRUE(fs::exists(modules / "kelvamit.so"));

  // No path of the build directory in the tool. (Sanitizer builds carry
  // source file names for their reports, so the source tree is not looked
  // for.)
  const bytes image = read_bytes(tool);
  const std::string build_dir = KELV_BUILD_DIR;
  EXPECT_EQ(std::search(image.begin(), image.end(), build_dir.begin(), build_dir.end()), image.end()) << build_dir;

  kelv_test::run_options options;
  options.cwd = dir_;
  options.env["KELV_MODULE_PATH"] = std::nullopt;
  auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    return kelv_test::run_program(argv, options);
  };
  const kelv_test::program_run formatted = run({"format", "DTDATE", "2026-03-09"});
  EXPECT_EQ(formatted.status, 0) << formatted.err;
  EXPECT_EQ(formatted.out, "09Mar26\n");
  const kelv_test::program_run info = run({"info", "kelvamit"});
  EXPECT_NE(info.out.find("  path                " + (modules / "kelvamit.so").string() + "\n"), std::string::npos)
      << info.out << info.err;

  // Without its own copy of a module it does not take the build's.
  fs::remove(modules / "kelvamit.so");
  const kelv_test::program_run without = run({"format", "DTDATE", "2026-03-09"});
  EXPECT_EQ(without.status, 2);
  EXPECT_EQ(without.err, "fmthost: unknown format \"DTDATE\"; known formats: DTWKDATX\n");
  fs::remove_all(modules);
  const kelv_test::program_run none = run({"format", "DTDATE", "2026-03-09"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "fmthost: no modules found in " + modules.string() +
                          " (the modules installed with the library)"
                          "\n  (name modules with --module MODULE or KELV_MODULE_PATH=DIR:DIR)\n");
}

}  // namespace
