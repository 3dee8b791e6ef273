#!/bin/sh
# What a study author might write instead of the launcher, for the comparison:
# the hand-off file, the start page found with grep and sed, the desktop's opener.
dir=$(cd "$(dirname "$0")" && pwd)
printf '%s' "$*" >"$dir/ZVData/settings/Settings.zv3"
page=$(grep -m1 '^start page,' "$dir/ZVData/settings/$*" | sed 's/^start page, *//')
exec xdg-open "file://$dir/ZVData/$page"
