#!/usr/bin/env bash
# Runs a command with the local clock showing a given date and time, for a
# program that libfaketime cannot reach (a static one loads no preloaded
# library): TZ names a time zone file, made here, whose offset from UTC is
# the distance from now to that date. The date is right to the second when
# the command starts, and runs on from there.
#
# Usage: at_date.sh 'YYYY-MM-DD HH:MM:SS' COMMAND [ARG...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 'YYYY-MM-DD HH:MM:SS' COMMAND [ARG...]" >&2
  exit 2
fi
wanted=$(date -u -d "$1" +%s)
shift
zone=$(mktemp "${TMPDIR:-/tmp}/freshet-date.XXXXXX")
trap 'rm -f "$zone"' EXIT

# Big-endian bytes of a 32-bit number, as printf escapes.
be32() {
  local n=$(($1 & 0xFFFFFFFF)) shift_by
  for shift_by in 24 16 8 0; do
    printf '\\%03o' $(((n >> shift_by) & 0xFF))
  done
}
# A TZif file (RFC 8536, version 2) with no transitions and one local time
# type, "FIX", at the offset: the same block for the 32-bit and the 64-bit
# part, then an empty footer.
offset=$((wanted - $(date -u +%s)))
block="TZif2$(printf '\\000%.0s' {1..15})"
for count in 0 0 0 0 1 4; do block+=$(be32 $count); done
block+="$(be32 $offset)\\000\\000FIX\\000"
printf "$block$block\\n\\n" >"$zone"
TZ=$zone "$@"
