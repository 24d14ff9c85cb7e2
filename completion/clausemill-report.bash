# bash completion for clausemill-report: its options, the values of --format, --encoding and
# --color, and files (for FILE, --abbreviations and --compare).
# Installed as share/bash-completion/completions/clausemill-report; needs nothing but bash.
# The lists below must match clausemill-report --help (a test holds them against it).

_clausemill_report()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local options=$'--format=\n--encoding=\n--abbreviations\n--builtin-abbreviations'
    options+=$'\n--list-abbreviations\n--suggest-abbreviations\n--min-count\n--compare'
    options+=$'\n--color=\n--help\n-h\n--version\n--\n-'
    local formats='report jsonl tsv sentences html rtf stats'
    local encodings='auto utf-8 windows-1252 utf-16le utf-16be'
    local colors='auto always never'
    local option="" prefix="" k

    # After "--" every argument is a file.
    for ((k = 1; k < COMP_CWORD; k++)); do
        if [[ ${COMP_WORDS[k]} == -- ]]; then
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(IFS=$'\n'; compgen -f -- "$cur"))
            return
        fi
    done

    # Bash splits "--color=al" at "=" when "=" is a word break (it is by default), so the
    # option may be one or two words back; where it is not a break, cur holds it whole.
    if [[ $cur == "=" && $prev == --* ]]; then
        option=$prev
        cur=""
    elif [[ $prev == "=" ]] && ((COMP_CWORD >= 2)); then
        option=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        prefix="$option="
        cur=${cur#*=}
    elif [[ $prev == --abbreviations || $prev == --format || $prev == --encoding ||
            $prev == --compare || $prev == --min-count ]]; then
        # The options that also take their value as the next word.
        option=$prev
    fi

    local IFS=$'\n'
    case $option in
        --format)
            COMPREPLY=($(compgen -W "${formats// /$'\n'}" -- "$cur"))
            ;;
        --encoding)
            COMPREPLY=($(compgen -W "${encodings// /$'\n'}" -- "$cur"))
            ;;
        --color)
            COMPREPLY=($(compgen -W "${colors// /$'\n'}" -- "$cur"))
            ;;
        --abbreviations | --compare)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        --min-count)
            # A number: nothing to offer.
            COMPREPLY=()
            ;;
        *)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$options" -- "$cur"))
                # An option that takes its value after "=" goes on without a space.
                [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] &&
                    compopt -o nospace 2>/dev/null
            else
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -- "$cur"))
            fi
            ;;
    esac
    if [[ -n $prefix ]]; then
        COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    fi
}
complete -F _clausemill_report clausemill-report
