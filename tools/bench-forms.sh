#!/usr/bin/env bash
# The forms benchmark's marginal costs: instructions per TLV and per
# aggregate item of every element form, for the library and the
# hand-written equivalent, and their ratio. Counts come from
# tools/bench-count.sh (x86-64, callgrind) or, with ARM=1, from
# tools/bench-count-arm.sh (32-bit ARM under qemu; ARM_COMPILER as there).
#
#   tools/bench-forms.sh              every form
#   tools/bench-forms.sh 'text'       forms whose name matches (a regex)
#   FORMS_COUNTS=file tools/bench-forms.sh   from counts already taken
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
filter=${1:-.}
many=9
if [[ -n ${FORMS_COUNTS:-} ]]; then
  counts=$(cat "$FORMS_COUNTS")
elif [[ ${ARM:-0} == 1 ]]; then
  counts=$("$root/tools/bench-count-arm.sh" "^forms/($filter)")
else
  counts=$("$root/tools/bench-count.sh" "^forms/($filter)")
fi

awk -v many="$many" '
  $1 ~ /^forms\// {
    split($1, p, "/")  # forms form where direction codec n
    key = p[2] " " p[3] " " p[4]
    v[key, p[5], p[6]] = $2
    if (!(key in seen)) { seen[key] = 1; order[++k] = key }
  }
  END {
    printf "%-24s %-7s %-7s %8s %8s %6s\n", "form", "as", "dir", "zel", "hand", "ratio"
    for (i = 1; i <= k; i++) {
      key = order[i]
      split(key, f, " ")
      z = (v[key, "zel", many] - v[key, "zel", 1]) / (many - 1)
      h = (v[key, "hand", many] - v[key, "hand", 1]) / (many - 1)
      r = h > 0 ? sprintf("%.2f", z / h) : "-"
      printf "%-24s %-7s %-7s %8.1f %8.1f %6s\n", f[1], f[2], f[3], z, h, r
    }
  }' <<<"$counts"
