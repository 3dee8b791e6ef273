#!/usr/bin/env bash
# Holds the Linux download to where it says it runs, Debian 11 and later:
# the program needs no symbol version newer than Debian 11's libraries have,
# and the study folder, unpacked in a minimal Debian 11 root with GTK 3,
# opens the demo's start page from the command line and after the file
# chooser and the dialog, and without a display writes a failure's caption
# and text alone to standard error. Usage: on-debian-11.sh [DOWNLOAD], by
# default the .tar.gz that dist/SHA256SUMS lists.
set -euo pipefail
cd "$(dirname "$0")/../.."
archive=${1:-dist/$(awk '$2 ~ /\.tar\.gz$/ { print $2 }' dist/SHA256SUMS 2>/dev/null)}
[ -f "$archive" ] || { echo "on-debian-11.sh: no download at $archive" >&2; exit 1; }

# The newest version of each versioned interface Debian 11 has, as its glibc
# 2.31 (whose newest symbols are GLIBC_2.30) and GCC 10's C++ library and
# runtime define them.
newest=(GLIBC_2.31 GLIBCXX_3.4.28 CXXABI_1.3.12 GCC_7.0.0)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
tar -xzf "$archive" -C "$unpacked"
program=$(find "$unpacked" -mindepth 2 -maxdepth 2 -name study-launcher)
[ -n "$program" ] || { echo "on-debian-11.sh: $archive holds no study-launcher" >&2; exit 1; }
needed=$(objdump -T "$program" | grep -o '([A-Z]*_[0-9.]*)' | tr -d '()' | sort -u)
[ -n "$needed" ] || { echo "on-debian-11.sh: objdump read no symbol versions from the program" >&2; exit 1; }
too_new=()
for version in $needed; do
  limit=$(printf '%s\n' "${newest[@]}" | grep "^${version%_*}_") ||
    { too_new+=("$version (not in Debian 11)"); continue; }
  [ "$(printf '%s\n' "$version" "$limit" | sort -V | tail -n1)" == "$limit" ] || too_new+=("$version (Debian 11: $limit)")
done
if [ ${#too_new[@]} -gt 0 ]; then
  echo "FAIL: the Linux download needs what Debian 11 lacks: ${too_new[*]}" >&2
  exit 1
fi
echo "The Linux download needs at most $(sort -V <<<"$needed" | awk -F_ '{ top[$1] = $0 } END { for (n in top) print top[n] }' | sort | paste -sd ' ')"

# Each scenario runs whatever became of the one before; those that failed are
# named. The interactive one runs on an X server of its own, which the root
# starts from the repository, seen inside at its own path.
failed=()
for scenario in command_line_opens_the_demo command_line_failures_without_display interactive_run_opens_the_demo; do
  echo "Debian 11: $scenario"
  on_display=()
  [[ $scenario != interactive_* ]] || on_display=(tests/with-display.sh)
  scripts/in-debian-11.sh run "${on_display[@]}" bash tests/download/debian_11_scenarios.sh "$scenario" "$archive" ||
    failed+=("$scenario")
done
[ ${#failed[@]} -eq 0 ] || { echo "FAIL: on Debian 11: ${failed[*]}" >&2; exit 1; }
echo "The Linux download runs on Debian 11"
