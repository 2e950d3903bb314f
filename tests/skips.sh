#!/usr/bin/env bash
# The list of skipped checks that ./test ends with, taken from a real CTest run
# of a small project: QSKIP lines (one far into a long output, one with
# characters the JUnit file escapes, one whose row name holds parentheses), a line that only mentions a skip, a
# whole test skipped with its reason and one without, a program that is
# missing, a disabled test and a test that skips nothing.
set -euo pipefail
. "$(dirname "$0")/../tools/suite.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat >qtlike.sh <<'SH'
seq 2000
echo 'PASS   : TestFake::initTestCase()'
echo 'SKIP   : TestFake::saveTargets(device node) making a device node needs root'
echo '   Loc: [tst_fake.cpp(487)]'
echo 'SKIP   : TestFake::saveTargets(write-only (622), in place) needs root (or (a) capability)'
echo 'QDEBUG : TestFake::other() SKIP: only a message'
echo 'SKIP   : Kestrith::TestFake::locked() chattr +i does not work here (needs e2fsprogs & an <ext4> "like" fs)'
echo 'Totals: 1 passed, 0 failed, 2 skipped, 0 blacklisted, 3ms'
SH
cat >CMakeLists.txt <<'CM'
cmake_minimum_required(VERSION 3.25)
project(fake NONE)
enable_testing()
add_test(NAME tst_fake COMMAND sh ${CMAKE_SOURCE_DIR}/qtlike.sh)
add_test(NAME e2e COMMAND sh -c "echo 'SKIP: xdotool is not installed'; exit 77")
add_test(NAME quiet COMMAND sh -c "exit 77")
set_tests_properties(e2e quiet PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME missing COMMAND ${CMAKE_SOURCE_DIR}/no-such-program)
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED ON)
add_test(NAME desktop COMMAND sh -c "echo 'ok: a check'; echo 'SKIP: installing the package needs root and apt-get'")
add_test(NAME plain COMMAND true)
CM
cmake -S . -B build >/dev/null
# The missing program makes the run fail; its record is what is read.
run_suite "$work/build" >ctest.log 2>&1 || true
skipped_checks "$work/build" >got.txt
cat >want.txt <<'TXT'
tst_fake: saveTargets(device node): making a device node needs root
tst_fake: saveTargets(write-only (622), in place): needs root (or (a) capability)
tst_fake: locked(): chattr +i does not work here (needs e2fsprogs & an <ext4> "like" fs)
e2e: xdotool is not installed
quiet: did not run (SKIP_RETURN_CODE=77)
missing: did not run (Unable to find executable)
disabled: did not run (disabled)
desktop: installing the package needs root and apt-get
TXT
diff -u want.txt got.txt || { cat ctest.log; exit 1; }
echo "ok: every skip listed once, with its reason"
