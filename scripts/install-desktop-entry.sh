#!/usr/bin/env bash
# Puts the desktop entry and the icon into the user's data folder
# (${XDG_DATA_HOME:-~/.local/share}), the entry starting the given program,
# so that the application appears in the desktop's menu.
# Usage: scripts/install-desktop-entry.sh /absolute/path/to/velkor
set -euo pipefail
cd "$(dirname "$0")/.."

binary=${1:?usage: $0 /absolute/path/to/velkor}
if [[ $binary != /* || ! -x $binary ]]; then
  echo "error: $binary is not an absolute path to an executable program" >&2
  exit 1
fi
# A desktop entry's Exec key cannot carry these characters safely.
if [[ $binary == *[\"\`\$\\]* || $binary == *$'\n'* ]]; then
  echo "error: the path $binary holds a quote, \$, \\ or a line break, which a desktop entry" \
    "cannot start; build from a folder without them" >&2
  exit 1
fi

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
applications=$data_home/applications
icons=$data_home/icons/hicolor/scalable/apps
mkdir -p "$applications" "$icons"
# In Exec a % is doubled, and a path with spaces is quoted.
exec_path=${binary//%/%%}
if [[ $exec_path == *' '* ]]; then
  exec_path="\"$exec_path\""
fi
while IFS= read -r line; do
  [[ $line == Exec=velkor ]] && line="Exec=$exec_path"
  printf '%s\n' "$line"
done < vesk/assets/desktop/velkor.desktop > "$applications/velkor.desktop"
cp vesk/assets/icons/velkor.svg "$icons/velkor.svg"
# Menus built from a cache see the new entry at once.
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$applications" || true
fi
echo "Installed $applications/velkor.desktop (starting $binary) and $icons/velkor.svg"
