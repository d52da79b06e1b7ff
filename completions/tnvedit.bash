# bash completion for tnvedit: the commands, their options and PATH (files and
# directories; after --drive, directories only).

_tnvedit()
{
    local cur prev words cword split
    _init_completion -s || return

    local command=
    if ((cword > 1)); then
        case ${words[1]} in
            dump | load | check) command=${words[1]} ;;
        esac
    fi

    case $prev in
        --drive)
            [[ $command == check ]] && _filedir -d
            return
            ;;
        --palette)
            $split && COMPREPLY=($(compgen -W 'vga terminal' -- "$cur"))
            return
            ;;
        --codepage)
            COMPREPLY=($(compgen -W '437 850 852 855 857 860 861 863 865 866 869' -- "$cur"))
            return
            ;;
        --wait)
            $split && return # the seconds
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        local options
        case $command in
            dump) options='--all' ;;
            load) options='--dry-run --wait --wait=' ;;
            check) options='--json --drive --drive=' ;;
            *) options='--palette=' ;;
        esac
        COMPREPLY=($(compgen -W "$options --codepage= --help --version" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    ((cword == 1)) && COMPREPLY=($(compgen -W 'dump load check' -- "$cur"))
    _filedir
} &&
    complete -F _tnvedit tnvedit
