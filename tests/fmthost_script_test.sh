#!/usr/bin/env bash
# The root ./fmthost script, run on a small stand-in tree of its own (a
# CMake project whose `fmthost` prints its version and arguments), so
# that the real build tree is never touched: it builds when there is no
# build, when a source or a source of the build files changed and when the
# tool is missing, says so in one line, builds nothing for other changes,
# builds every file of the build's list of what an install copies (without
# one, the tool and its documents), works through a symlink, runs
# started together build once, and a tree the user cannot write runs a
# current tool and refuses to build.
# Usage: fmthost_script_test.sh PATH_OF_THE_SCRIPT
set -euo pipefail
script="$1"
scratch="$(mktemp -d)"
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
# Another user must be able to reach the trees.
chmod 755 "$scratch"
failures=0

# A change must give a newer modification time than the last build's; on a
# file system with whole-second times that takes a second's wait.
touch "$scratch/probe"
if [[ "$(stat -c %y "$scratch/probe")" == *.000000000* ]]; then
  next_mtime() { sleep 1; }
else
  next_mtime() { :; }
fi

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
  [[ "$2" == "$3" ]] || fail "$1: got [$2], expected [$3]"
}

# make_tree DIR ALWAYS_RUN [INSTALL_LIST]: the stand-in tree; with
# ALWAYS_RUN=1 it has a custom target that runs on every build, as a build
# that stamps values at build time has; with INSTALL_LIST=1 it writes the
# list of the files an install copies, which the script builds, and one of
# them only the list names.
make_tree() {
  local dir="$1" always_run="$2" install_list="${3:-0}"
  mkdir -p "$dir"
  cp "$script" "$dir/fmthost"
  cat >"$dir/CMakePresets.json" <<'EOF'
{
  "version": 6,
  "configurePresets": [{"name": "default", "generator": "Ninja", "binaryDir": "${sourceDir}/build/default"}],
  "buildPresets": [{"name": "default", "configurePreset": "default"}]
}
EOF
  cat >"$dir/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(stand_in C)
add_executable(fmthost main.c)
set_target_properties(fmthost PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
# A document made by the tool, as the manual page is.
add_custom_command(OUTPUT page.txt COMMAND fmthost page > page.txt DEPENDS fmthost)
add_custom_target(kelv_documents ALL DEPENDS page.txt)
# A file that only the install list names, as the project's list of what
# an install copies does.
add_custom_command(OUTPUT data/extra.txt COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_SOURCE_DIR}/extra.in" data/extra.txt
                   DEPENDS extra.in)
add_custom_target(extra DEPENDS data/extra.txt)
if(INSTALL_LIST)
  file(GENERATE OUTPUT kelv_install_list.cmake
       CONTENT "set(kelv_install_built_files \"$<TARGET_FILE:fmthost>;${CMAKE_BINARY_DIR}/data/extra.txt\")\n")
endif()
if(ALWAYS_RUN)
  add_custom_target(stamp COMMAND "${CMAKE_COMMAND}" -E echo stamped)
  add_dependencies(fmthost stamp)
endif()
EOF
  [[ "$always_run" == 1 ]] && sed -i '1a set(ALWAYS_RUN ON)' "$dir/CMakeLists.txt"
  [[ "$install_list" == 1 ]] && sed -i '1a set(INSTALL_LIST ON)' "$dir/CMakeLists.txt"
  echo "extra 1" >"$dir/extra.in"
  cat >"$dir/main.c" <<'EOF'
#include <stdio.h>
#include "version.h"
int main(int argc, char** argv) {
  printf("stand-in %s", VERSION);
  for (int i = 1; i < argc; ++i) printf(" %s", argv[i]);
  printf("\n");
  return 0;
}
EOF
  echo '#define VERSION "1"' >"$dir/version.h"
  echo "notes" >"$dir/notes.txt"
}

# run_script DIR ARGS...: sets out, err and status.
run_script() {
  local dir="$1"
  shift
  set +e
  out="$("$dir/fmthost" "$@" 2>"$scratch/err")"
  status=$?
  set -e
  err="$(cat "$scratch/err")"
}

# run_script_unwritable DIR ARGS...: run_script by a user who cannot write
# DIR. Root may write anywhere, so as root that is the user nobody (the
# tree is root's and not writable by others); otherwise DIR is made
# read-only for the run.
run_script_unwritable() {
  local dir="$1"
  shift
  if ((EUID == 0)); then
    set +e
    out="$(setpriv --reuid=nobody --regid=nogroup --clear-groups "$dir/fmthost" "$@" 2>"$scratch/err")"
    status=$?
    set -e
    err="$(cat "$scratch/err")"
  else
    chmod -R a-w "$dir"
    run_script "$dir" "$@"
    chmod -R u+w "$dir"
  fi
}

for always_run in 0 1; do
  tree="$scratch/tree$always_run"
  make_tree "$tree" "$always_run"
  case="(custom target on every build: $always_run)"

  run_script "$tree" a b
  expect_eq "first run $case: output" "$out" "stand-in 1 a b"
  expect_eq "first run $case: status" "$status" 0
  expect_eq "first run $case: message" "$err" "fmthost: building build/default first: there is no build yet"
  expect_eq "first run $case: document" "$(cat "$tree/build/default/page.txt")" "stand-in 1 page"

  built_at="$(stat -c %Y.%N "$tree/build/default/bin/fmthost")"
  run_script "$tree" c
  expect_eq "second run $case: output" "$out" "stand-in 1 c"
  expect_eq "second run $case: nothing built" "$err" ""

  touch "$tree/notes.txt"
  run_script "$tree" d
  expect_eq "after a change to a file not built from $case" "$err" ""
  expect_eq "tool untouched $case" "$(stat -c %Y.%N "$tree/build/default/bin/fmthost")" "$built_at"

  next_mtime
  echo '#define VERSION "2"' >"$tree/version.h"
  run_script "$tree" e
  expect_eq "after a header change $case: output" "$out" "stand-in 2 e"
  expect_eq "after a header change $case: message" "$err" "fmthost: building build/default first: version.h changed"

  # A change to the build files' own sources remakes them and is then
  # built in: the next run builds nothing.
  next_mtime
  echo "# a comment" >>"$tree/CMakeLists.txt"
  run_script "$tree" cm
  expect_eq "after a CMakeLists.txt change $case: message" "$err" \
    "fmthost: building build/default first: CMakeLists.txt changed"
  run_script "$tree" cm
  expect_eq "the run after a CMakeLists.txt change $case: message" "$err" ""

  # A tool that was deleted is built again.
  rm "$tree/build/default/bin/fmthost"
  run_script "$tree" rm
  expect_eq "after the tool was deleted $case: output" "$out" "stand-in 2 rm"
  expect_eq "after the tool was deleted $case: message" "$err" \
    "fmthost: building build/default first: build/default/bin/fmthost is missing"

  # Through a symlink, from another directory.
  mkdir -p "$scratch/elsewhere$always_run"
  ln -s "$tree/fmthost" "$scratch/elsewhere$always_run/fh"
  set +e
  out="$(cd / && "$scratch/elsewhere$always_run/fh" f 2>"$scratch/err")"
  status=$?
  set -e
  expect_eq "through a symlink $case: output" "$out" "stand-in 2 f"
  expect_eq "through a symlink $case: status" "$status" 0
  expect_eq "through a symlink $case: message" "$(cat "$scratch/err")" ""

  # Eight runs at once after a change: one builds, all run the new tool.
  next_mtime
  echo '#define VERSION "3"' >"$tree/version.h"
  pids=()
  for i in 1 2 3 4 5 6 7 8; do
    "$tree/fmthost" "run$i" >"$scratch/out$i" 2>"$scratch/err$i" &
    pids+=($!)
  done
  for i in 1 2 3 4 5 6 7 8; do
    wait "${pids[$((i - 1))]}" || fail "run $i at once $case: status $?"
    expect_eq "run $i at once $case: output" "$(cat "$scratch/out$i")" "stand-in 3 run$i"
  done
  builds="$(cat "$scratch"/err[1-8] | grep -c '^fmthost: building ' || true)"
  expect_eq "runs at once $case: builds" "$builds" 1
  expect_eq "runs at once $case: other messages" "$(cat "$scratch"/err[1-8] | grep -vc '^fmthost: building ' || true)" 0

  # A tree the user cannot write: a current tool runs, also when no lock
  # file was ever made; a stale one is refused and left as it was.
  run_script_unwritable "$tree" ro
  expect_eq "unwritable tree $case: output" "$out" "stand-in 3 ro"
  expect_eq "unwritable tree $case: status" "$status" 0
  expect_eq "unwritable tree $case: message" "$err" ""
  rm "$tree/build/.fmthost.lock"
  run_script_unwritable "$tree" ro
  expect_eq "unwritable tree, no lock file $case: output" "$out" "stand-in 3 ro"
  expect_eq "unwritable tree, no lock file $case: status" "$status" 0
  [[ ! -e "$tree/build/.fmthost.lock" ]] || fail "unwritable tree $case: a lock file was made"
  built_at="$(stat -c %Y.%N "$tree/build/default/bin/fmthost")"
  next_mtime
  echo '#define VERSION "4"' >"$tree/version.h"
  run_script_unwritable "$tree" ro
  expect_eq "unwritable stale tree $case: status" "$status" 2
  expect_eq "unwritable stale tree $case: message" "$err" \
    "fmthost: build/default must be built first (version.h changed), but $tree/build/default cannot be written"
  expect_eq "unwritable stale tree $case: tool untouched" "$(stat -c %Y.%N "$tree/build/default/bin/fmthost")" "$built_at"

  # A source that does not compile: the build's output and status 2.
  next_mtime
  echo 'this is not C' >>"$tree/main.c"
  run_script "$tree" g
  expect_eq "broken source $case: status" "$status" 2
  [[ "$err" == *"fmthost: building build/default first: main.c changed"*"fmthost: the build failed (output above)" ]] ||
    fail "broken source $case: message [$err]"
done

# With an install list, every file it names is built, the first time and
# after a change, and the documents it does not name are not.
tree="$scratch/listed"
make_tree "$tree" 0 1
run_script "$tree" a
expect_eq "install list: output" "$out" "stand-in 1 a"
expect_eq "install list: message" "$err" "fmthost: building build/default first: there is no build yet"
expect_eq "install list: the listed file" "$(cat "$tree/build/default/data/extra.txt" 2>&1)" "extra 1"
[[ ! -e "$tree/build/default/page.txt" ]] || fail "install list: a file it does not name was built"
next_mtime
echo "extra 2" >"$tree/extra.in"
run_script "$tree" b
expect_eq "install list, after a change: message" "$err" "fmthost: building build/default first: extra.in changed"
expect_eq "install list, after a change: the listed file" "$(cat "$tree/build/default/data/extra.txt")" "extra 2"

# A tree with no build that the user cannot write: refused, nothing made.
tree="$scratch/unbuilt"
make_tree "$tree" 0
run_script_unwritable "$tree" a
expect_eq "unwritable unbuilt tree: status" "$status" 2
expect_eq "unwritable unbuilt tree: message" "$err" \
  "fmthost: build/default must be built first (there is no build yet), but $tree cannot be written"
[[ ! -e "$tree/build" ]] || fail "unwritable unbuilt tree: build/ was made"

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "all passed"
