#!/usr/bin/env bash
# Reads back out of the Linux download's program the hardening it is built
# with, as Debian builds its own packages: position-independent, relocations
# read-only after start (RELRO) and all bound at start (BIND_NOW), a stack
# that runs no code, the stack protector and fortified calls, and the
# landing pads of control-flow protection; and that it is stripped.
# Usage: hardening.sh [DOWNLOAD],
# by default the .tar.gz that dist/SHA256SUMS lists.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh
archive=${1:-dist/$(awk '$2 ~ /\.tar\.gz$/ { print $2 }' dist/SHA256SUMS 2>/dev/null)}
[ -f "$archive" ] || fail "no download at $archive"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
tar -xzf "$archive" -C "$unpacked"
program=$(find "$unpacked" -mindepth 2 -maxdepth 2 -name study-launcher)
[ -n "$program" ] || fail "$archive holds no study-launcher"

header=$(readelf -hW "$program")
dynamic=$(readelf -dW "$program")
segments=$(readelf -lW "$program")
imports=$(readelf --dyn-syms -W "$program" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
code=$(objdump -d --no-show-raw-insn "$program")

# Each property, and what in the program shows it.
pie() { grep -q 'Type: *DYN' <<<"$header" && grep -q 'FLAGS_1.*PIE' <<<"$dynamic"; }
bind_now() { grep -Eq '\(FLAGS\).*BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic"; }
relro() { grep -q GNU_RELRO <<<"$segments"; }
stack_runs_no_code() { grep -Eq 'GNU_STACK( +[^ ]+){5} +RW ' <<<"$segments"; }
stack_protector() { grep -qx __stack_chk_fail <<<"$imports"; }
fortified() { grep -v '^__stack_chk_fail$' <<<"$imports" | grep -Eqx '__[a-z0-9_]+_chk'; }
# Debian 11's start files carry no control-flow note, and the linker keeps
# the note only where every object has it, so none reaches the program;
# -fcf-protection shows in the landing pad (endbr64) it puts at the start of
# each function that may be called through a pointer: more of them than
# returns, where a program built without it has next to none.
landing_pads() { [ "$(grep -cw endbr64 <<<"$code")" -gt "$(grep -cw ret <<<"$code")" ]; }
# A download carries no symbol table: the platform's folder strips it.
stripped() { ! readelf -SW "$program" | grep -q '\.symtab'; }
checks=(
  "position-independent (PIE)|pie"
  "all bound at start (BIND_NOW)|bind_now"
  "read-only relocations (GNU_RELRO)|relro"
  "a stack that runs no code (GNU_STACK RW)|stack_runs_no_code"
  "the stack protector (__stack_chk_fail)|stack_protector"
  "fortified calls (_FORTIFY_SOURCE: __*_chk)|fortified"
  "stripped symbols (no .symtab)|stripped"
)
# Control-flow protection exists only for x86.
! grep -q 'Machine: *Advanced Micro Devices X86-64' <<<"$header" ||
  checks+=("control-flow protection (endbr64 landing pads)|landing_pads")

failed=0
for row in "${checks[@]}"; do
  what=${row%%|*}
  if "${row#*|}"; then
    echo "ok: $what"
  else
    echo "FAIL: the Linux download's program lacks $what" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "The Linux download's program is hardened as Debian's packages are"
