# The command-line conventions of the tools (see CommandLine.h) for the shell scripts, to be sourced:
#   read_arguments USAGE MOST "$@"
# -h and --help print USAGE on standard output and exit 0; an unknown option (a word beginning with '-') or more
# than MOST arguments print it on standard error and exit 2. After "--" every word is an argument. The arguments
# are left in the array ARGUMENTS. USAGE's first line is "usage: NAME ...".
read_arguments() {
  local usage="$1" most="$2" options=1 word name
  shift 2
  name="${usage#usage: }"
  name="${name%% *}"
  ARGUMENTS=()
  for word in "$@"; do
    if [ "$options" = 1 ] && [ "$word" = "--" ]; then
      options=0
    elif [ "$options" = 1 ] && { [ "$word" = "-h" ] || [ "$word" = "--help" ]; }; then
      printf '%s\n' "$usage"
      exit 0
    elif [ "$options" = 1 ] && [ "${word#-}" != "$word" ]; then
      # %q shows control characters escaped.
      printf '%s: unknown option %q\n%s\n' "$name" "$word" "$usage" >&2
      exit 2
    else
      ARGUMENTS+=("$word")
    fi
  done
  if [ "${#ARGUMENTS[@]}" -gt "$most" ]; then
    printf '%s: too many arguments\n%s\n' "$name" "$usage" >&2
    exit 2
  fi
}
