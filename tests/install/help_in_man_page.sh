#!/usr/bin/env bash
# Every option that a program's --help lists is documented in its manual page.
# Usage: help_in_man_page.sh PROGRAM MANPAGE
set -euo pipefail
program=$1
page=$2
help=$(QT_QPA_PLATFORM=offscreen "$program" --help)
# The options as --help writes them: -x and --long-name words.
options=$(printf '%s\n' "$help" | grep -oE '(^|[[:space:],[|])--?[A-Za-z][A-Za-z0-9-]*' |
          sed -E 's/^[[:space:],[|]+//' | sort -u)
if [ -z "$options" ]; then
  echo "$program --help lists no options" >&2
  exit 1
fi
# In the page's source a hyphen is written \-.
text=$(sed 's/\\-/-/g' "$page")
missing=0
for option in $options; do
  # A here-string, not a pipe: grep -q leaves at its first match, and under
  # pipefail the writer's SIGPIPE would count as "not found".
  if ! grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|\$)" <<<"$text"; then
    echo "$(basename "$page"): $option of $(basename "$program") --help is not documented" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] && echo "$(basename "$page"): all of" $options
exit "$missing"
