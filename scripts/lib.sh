# Sourced by the project's scripts: what several of them work out alike.

# Commands that change the machine run as root: through sudo unless this
# already is root.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# Says why the script that was run stops, under its name, and stops it.
fail() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# What the scripts fetch or make once and keep: an emulator, Debian roots.
study_launcher_cache=${XDG_CACHE_HOME:-$HOME/.cache}/study-launcher

# The Debian release this machine runs, by its code name; nothing where
# /etc/os-release names none.
debian_codename() {
  (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# apt-get with its state and cache in FOLDER, fetching as this account, so
# that the machine's own stay as they were.
apt_get_apart() {  # folder, apt-get's arguments...
  local folder=$1
  shift
  apt-get -o "Dir::State=$folder" -o "Dir::Cache=$folder" -o "APT::Sandbox::User=$(id -un)" "$@"
}

# The Debian archive this machine's apt takes its own release from; nothing
# where none serves it.
machine_debian_archive() {
  local codename state
  codename=$(debian_codename)
  [ -n "$codename" ] || return 0
  state=$(mktemp -d)
  apt_get_apart "$state" update --print-uris 2>/dev/null |
    sed -n "s|^'\(https\?://[^']*\)/dists/$codename/InRelease' .*|\1|p" | head -n1 || true
  rm -rf "$state"
}
