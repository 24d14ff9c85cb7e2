#!/usr/bin/env bash
# The bash completion of clausemill-report, as bash calls it: a table of command lines (split
# as bash splits them, "=" a word break or not) and the replies they must get; then its option
# and value lists held against the program's own --help and error messages.
# completion_test.sh COMPLETION_FILE CLAUSEMILL_REPORT WORK_DIR
set -uo pipefail
completion=$1
program=$2
work=$3

rm -rf "$work" && mkdir -p "$work/folder" && cd "$work" || exit 1
touch notes.txt news.md -- --odd.txt folder/inner.txt
# shellcheck source=/dev/null
source "$completion"

failures=0
# check NAME EXPECTED WORD...: the replies, sorted and joined by spaces, for the command line
# WORD... with the cursor at the end of its last word.
check() {
    local name=$1 expected=$2
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _clausemill_report 2>/dev/null
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$expected" ]]; then
        echo "FAIL $name: expected [$expected], got [$got]"
        failures=$((failures + 1))
    fi
}

check option_prefix          "--color=" clausemill-report --col
check options_sharing_prefix "--color= --compare" clausemill-report --co
check options_all            "- -- --abbreviations --builtin-abbreviations --color= --compare \
--encoding= --format= --help --list-abbreviations --min-count --suggest-abbreviations --version \
-h" clausemill-report -
check options_suggest        "--suggest-abbreviations" clausemill-report --sug
check compare_file           "news.md notes.txt" clausemill-report --compare n
check compare_equals         "--compare=notes.txt" clausemill-report --compare=not
check min_count_no_files     "" clausemill-report --suggest-abbreviations --min-count n
check options_list           "--list-abbreviations" clausemill-report --li
check format_after_break     "html jsonl report rtf sentences stats tsv" \
      clausemill-report --format =
check format_value_after_break "sentences stats" clausemill-report --format = s
check format_without_break   "--format=jsonl" clausemill-report --format=j
check format_as_next_word    "tsv" clausemill-report --format t
check color_after_break      "always auto never" clausemill-report --color =
check color_value_after_break "always auto" clausemill-report --color = a
check color_without_break    "--color=never" clausemill-report --color=n
check encoding_after_break   "auto utf-16be utf-16le utf-8 windows-1252" \
      clausemill-report --encoding =
check encoding_as_next_word  "utf-16be utf-16le utf-8" clausemill-report --encoding utf
check abbreviations_file     "news.md notes.txt" clausemill-report --abbreviations n
check abbreviations_folder   "folder/inner.txt" clausemill-report --abbreviations folder/
check abbreviations_equals   "--abbreviations=notes.txt" clausemill-report --abbreviations=not
check input_file             "news.md notes.txt" clausemill-report --color=never n
check files_after_dashes     "--odd.txt" clausemill-report -- --o
check no_option_after_dashes "" clausemill-report -- --col

# The options offered are the options --help tells (and "--", "-" for standard input).
help=$("$program" --help) || { echo "FAIL --help"; exit 1; }
told=$(grep -oE -- '(^|[ [])(--?[a-z][a-z-]*)' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' |
       LC_ALL=C sort -u | tr '\n' ' ')
COMP_WORDS=(clausemill-report -); COMP_CWORD=1; COMPREPLY=()
_clausemill_report 2>/dev/null
offered=$(printf '%s\n' "${COMPREPLY[@]}" | sed -e 's/=$//' -e '/^-\{1,2\}$/d' | LC_ALL=C sort -u |
          tr '\n' ' ')
if [[ $offered != "$told" ]]; then
    echo "FAIL options: --help tells [$told], the completion offers [$offered]"
    failures=$((failures + 1))
fi

# The values offered for an option are those its error message lists ("use a, b or c").
values_check() {
    local option=$1
    local message
    message=$("$program" "$option=bogus" 2>&1 >/dev/null)
    local listed
    listed=$(sed -n 's/.*: use //p' <<<"$message" | head -n 1 | sed -e 's/ or /, /' -e 's/, /\n/g' |
             LC_ALL=C sort | tr '\n' ' ')
    COMP_WORDS=(clausemill-report "$option" = ""); COMP_CWORD=3; COMPREPLY=()
    _clausemill_report 2>/dev/null
    local offered
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
    if [[ -z $listed || $offered != "$listed" ]]; then
        echo "FAIL $option values: the program takes [$listed], the completion offers [$offered]"
        failures=$((failures + 1))
    fi
}
values_check --color
values_check --format
values_check --encoding

# Installed where bash-completion looks for it on demand: named after the command.
if ! complete -p clausemill-report >/dev/null 2>&1; then
    echo "FAIL not registered"
    failures=$((failures + 1))
fi

if ((failures > 0)); then
    echo "$failures failed"
    exit 1
fi
echo "completion: all cases passed"
