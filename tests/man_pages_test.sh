#!/usr/bin/env bash
# Checks the manual pages with mandoc's lint, which must find nothing at all,
# and that their sections come in the order of man-pages(7).
#
# Usage: man_pages_test.sh SOURCE_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (mandoc is missing).
set -u
source_dir=$1
if ! command -v mandoc >/dev/null 2>&1; then
  echo "SKIP: mandoc is not installed (Debian: mandoc); the manual pages are not checked"
  exit 77
fi
# The order of man-pages(7); a page has some of them.
order=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "RETURN VALUE" ERRORS ENVIRONMENT FILES
  ATTRIBUTES VERSIONS STANDARDS NOTES CAVEATS BUGS EXAMPLES AUTHORS "REPORTING BUGS" COPYRIGHT
  "SEE ALSO")
failures=0
for page in "$source_dir"/doc/*.1; do
  name=$(basename "$page")
  lint=$(mandoc -Tlint -W all "$page" 2>&1)
  if [ -n "$lint" ]; then
    echo "FAIL: $name: mandoc -Tlint:"
    printf '  %s\n' "$lint"
    failures=$((failures + 1))
  fi
  last=-1
  while IFS= read -r section; do
    index=-1
    for i in "${!order[@]}"; do
      if [ "${order[$i]}" = "$section" ]; then index=$i; fi
    done
    if [ "$index" -lt 0 ]; then
      echo "FAIL: $name: section \"$section\" is not one of man-pages(7)"
      failures=$((failures + 1))
    elif [ "$index" -lt "$last" ]; then
      echo "FAIL: $name: section \"$section\" comes too late"
      failures=$((failures + 1))
    else
      last=$index
    fi
  done < <(sed -n 's/^\.SH  *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$page")
  for required in ENVIRONMENT "EXIT STATUS"; do
    if ! grep -qE "^\.SH +\"?$required\"?\$" "$page"; then
      echo "FAIL: $name: no $required section"
      failures=$((failures + 1))
    fi
  done
done
if [ $failures -ne 0 ]; then
  exit 1
fi
echo "PASS: the manual pages"
