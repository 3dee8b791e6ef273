#!/usr/bin/env bash
# A commit's downloads are the same bytes wherever and whenever they are
# made: packs the commit behind dist/ once more, from a clone in another
# folder, checked out later, under another umask and, run as root, as another
# account, and compares every file
# in dist/ with its twin byte for byte, naming the first entry that differs.
# A working tree with changes is packed as a commit of it, dated as its last
# commit, which package.sh takes the downloads' times from.
# Usage: reproducible.sh, after scripts/package.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh
[ -s dist/SHA256SUMS ] || fail "no dist/SHA256SUMS: run scripts/package.sh first"

work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain)" ]; then
  export GIT_INDEX_FILE=$work/index
  git read-tree HEAD
  git add -A
  commit=$(GIT_COMMITTER_DATE=$(git log -1 --format=%cD) git commit-tree -p HEAD -m "The working tree as packed" "$(git write-tree)")
  unset GIT_INDEX_FILE
fi

clone=$work/another-folder
started=$SECONDS
(umask 077 && git clone --quiet --no-checkout "$PWD" "$clone" && git -C "$clone" checkout --quiet --detach "$commit")
# Run as root, the clone is packed as another account through sudo, as a
# lab's IT person packs, with umask 0027; that account shares root's Debian 11
# roots (mounted over its cache), so that none is made again.
packer=(sh -c 'umask 077 && exec "$0"')
if [ "$(id -u)" -eq 0 ]; then
  account=study-launcher-packer
  id "$account" >/dev/null 2>&1 ||
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$account"
  printf '%s ALL=(root) NOPASSWD: ALL\n' "$account" >/etc/sudoers.d/study-launcher-packer
  trap 'rm -f /etc/sudoers.d/study-launcher-packer; rm -rf --one-file-system "$work"' EXIT
  chmod 0711 "$work"
  mkdir -p "$work/home/.cache/study-launcher" "$study_launcher_cache"
  chown -R "$account:" "$clone" "$work/home"
  packer=(unshare --mount --propagation private -- sh -c '
    mount --bind "$1" "$2/.cache/study-launcher" && shift 2 && exec "$@"' sh
    "$study_launcher_cache" "$work/home"
    setpriv --reuid="$account" --regid="$account" --init-groups
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" USER="$account" LANG=C.UTF-8
    sh -c 'umask 0027 && exec "$0"')
fi
"${packer[@]}" "$clone/scripts/package.sh" >"$work/package.log" 2>&1 ||
  { tail -n 30 "$work/package.log" >&2; fail "packing the clone failed"; }
echo "Packed $(git log -1 --format=%h "$commit") again from a clone in another folder" \
  "${account:+as $account with umask 0027 }in $((SECONDS - started)) s"

# The first entry of two archives that differs: in the list of entries with
# their modes, owners and times, else in its bytes, else the archive's own.
first_difference() {  # download, twin
  local listing entry
  listing=$(diff <(cmake -E tar tvf "$1") <(cmake -E tar tvf "$2") | grep -m1 '^[<>]' || true)
  [ -z "$listing" ] || { echo "the entries differ (name, order, mode, owner or time), first: ${listing:2}"; return; }
  mkdir "$work/ours" "$work/theirs"
  (cd "$work/ours" && cmake -E tar xf "$1")
  (cd "$work/theirs" && cmake -E tar xf "$2")
  while IFS= read -r entry; do
    cmp -s "$work/ours/$entry" "$work/theirs/$entry" || { echo "the first file that differs is $entry"; return; }
  done < <(cd "$work/ours" && find . -type f | LC_ALL=C sort)
  echo "every file inside is the same; the archives differ at $(cmp "$1" "$2" | sed 's/.*differ: //')"
}

expect_eq() { [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"; }
expect_eq "files in dist/" "$(ls dist)" "$(ls "$clone/dist")"
for path in dist/*; do
  file=${path#dist/}
  cmp -s "dist/$file" "$clone/dist/$file" ||
    fail "dist/$file differs from the clone's: $(first_difference "$PWD/dist/$file" "$clone/dist/$file")"
  echo "dist/$file: the same bytes from the clone, sha256 $(sha256sum <"$clone/dist/$file" | cut -d' ' -f1)"
done
