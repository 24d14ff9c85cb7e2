#!/usr/bin/env bash
# The manuals: each passes mandoc's lint and groff's warnings without a word, has the sections a
# manual has, and tells every option its program's --help tells, and no option it does not;
# the exit statuses --help names are in its EXIT STATUS.
# manuals_test.sh MAN_DIR PAGE=PROGRAM...   (PROGRAM: the built program the page is about)
set -uo pipefail
man_dir=$1
shift
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# The long options in a text (and -h, the one short option the programs have).
options_in() {
    grep -oE -- '(^|[^a-zA-Z0-9-])(--[a-z][a-z-]*|-h)\b' | grep -oE -- '--[a-z][a-z-]*|-h' |
        LC_ALL=C sort -u | tr '\n' ' '
}

for page in "$man_dir"/*.1; do
    name=$(basename "$page")
    said=$(mandoc -Tlint -Wwarning "$page" 2>&1) || fail "$name: mandoc -Tlint: $said"
    [[ -z $said ]] || fail "$name: mandoc -Tlint: $said"
    said=$(groff -man -ww -z "$page" 2>&1)
    [[ -z $said ]] || fail "$name: groff -ww: $said"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES \
                   "SEE ALSO"; do
        grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "$name: no $section section"
    done
done

for pair in "$@"; do
    page=$man_dir/${pair%%=*}
    program=${pair#*=}
    name=$(basename "$page")
    [[ -f $page ]] || { fail "$name: no such manual"; continue; }
    help=$("$program" --help) || { fail "$name: $program --help failed"; continue; }
    text=$(mandoc -Tascii "$page" | sed -e $'s/.\x08//g')
    told=$(options_in <<<"$help")
    manual=$(options_in <<<"$text")
    [[ $told == "$manual" ]] ||
        fail "$name: --help tells the options [$told], the manual [$manual]"
    exit_section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text")
    for code in $(grep -A3 -i '^exit status' <<<"$help" | grep -oE '\b[0-9]\b' | sort -u); do
        grep -qE "^ +$code\b" <<<"$exit_section" || fail "$name: exit status $code not told"
    done
done

if ((failures > 0)); then
    echo "$failures failed"
    exit 1
fi
echo "manuals: all checks passed"
