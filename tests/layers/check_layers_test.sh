#!/usr/bin/env bash
# The layer check, tried on a scratch copy of the tree: the copy as it is
# passes, and each of these, made to it, fails it with its own line:
#   - a kernel file that includes the harness's header in angle brackets;
#   - a shell file that includes the saver's header;
#   - a call of USER's (GetActiveWindow) added to a kernel file, which every
#     include allows (system16.h declares every call), so only the build's
#     objects show it.
#
#   tests/layers/check_layers_test.sh BUILD     (a build of the tree, done)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: check_layers_test.sh BUILD}
objects=CMakeFiles/tessaly_platform.dir/platform/src

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r platform shell "$scratch"/
mkdir -p "$scratch"/scripts "$scratch/build/$objects"
cp scripts/check-layers "$scratch"/scripts/
cp -r "$build/$objects"/. "$scratch/build/$objects"/

failures=0
fail() { echo "check_layers_test: $*" >&2; failures=$((failures + 1)); }

# expect_failure WHAT PATTERN: the check fails, and says PATTERN.
expect_failure() {
  local out
  if out=$("$scratch"/scripts/check-layers "$scratch/build" 2>&1); then
    fail "$1: the check passed"
  elif ! grep -q -- "$2" <<<"$out"; then
    fail "$1: the check failed without saying \"$2\": $out"
  fi
}

# The copy as it is.
"$scratch"/scripts/check-layers "$scratch/build" || fail "the unchanged copy fails the check"

# An upward include in angle brackets.
reset=$scratch/platform/src/kernel/reset.cpp
cp "$reset" "$scratch/reset.cpp"
printf '#include <tessaly/harness.h>\n' >>"$reset"
expect_failure "an angle-bracket include of the harness in kernel" \
  "kernel/reset.cpp -> platform/include/tessaly/harness.h: kernel may not include harness"
cp "$scratch/reset.cpp" "$reset"

# The shell including the saver's code.
wake=$scratch/shell/wake_rules.cpp
cp "$wake" "$scratch/wake_rules.cpp"
printf '#include "saver/saver.h"\n' >>"$wake"
expect_failure "the shell including the saver" "shell/wake_rules.cpp -> saver/saver.h"
cp "$scratch/wake_rules.cpp" "$wake"

# A USER call in a kernel file: its includes are all allowed, its object is not.
mode=$scratch/platform/src/kernel/error_mode.cpp
printf '\nHWND KernelPeeksAtUser(void) { return GetActiveWindow(); }\n' >>"$mode"
"$scratch"/scripts/check-layers || fail "a USER call in a kernel file fails the include pass"
c++ -std=c++20 -c "$mode" -o "$scratch/build/$objects/kernel/error_mode.cpp.o"
expect_failure "a USER call in a kernel file" "kernel/error_mode.cpp: kernel may not call GetActiveWindow"

if ((failures)); then
  exit 1
fi
echo "check_layers_test: the layer check catches all three"
