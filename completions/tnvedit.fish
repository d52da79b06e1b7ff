# fish completion for tnvedit: the commands, their options and PATH (files and
# directories; after --drive, directories only).

set -l commands dump load check
complete -c tnvedit -s h -l help -d 'Show the help and exit'
complete -c tnvedit -l version -d 'Show the version and exit'
complete -c tnvedit -l codepage -x -a '437 850 852 855 857 860 861 863 865 866 869' -d 'The DOS code page of the texts'

complete -c tnvedit -n "not __fish_seen_subcommand_from $commands" -a dump -d 'The data file as JSON on standard output'
complete -c tnvedit -n "not __fish_seen_subcommand_from $commands" -a load -d 'Set the fields that the JSON on standard input names'
complete -c tnvedit -n "not __fish_seen_subcommand_from $commands" -a check -d 'List what is wrong with the data file'
complete -c tnvedit -n "not __fish_seen_subcommand_from $commands" -a '--palette=vga --palette=terminal' -d 'The colours shown'

complete -c tnvedit -n '__fish_seen_subcommand_from dump' -l all -d 'Also the bytes the editor does not show'
complete -c tnvedit -n '__fish_seen_subcommand_from load' -l dry-run -d 'Print what would change, change nothing'
complete -c tnvedit -n '__fish_seen_subcommand_from load' -l wait -d 'Wait up to SECONDS (10) for another editor'
complete -c tnvedit -n '__fish_seen_subcommand_from check' -l json -d 'The problems as one JSON list'
complete -c tnvedit -n '__fish_seen_subcommand_from check' -l drive -x -a '(__fish_complete_directories)' -d 'The directory that stands for the drive C:'
