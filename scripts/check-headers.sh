#!/usr/bin/env bash
# Fails when a header of the program does not compile on its own, with the flags of its library, or when
# anything outside the database layer (platform/db/) includes the database client's headers. Needs a configured build directory
# (default build/; its compile_commands.json gives the flags).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
commands="$build/compile_commands.json"
if [ ! -f "$commands" ]; then
    echo "$commands is missing: configure the build first" >&2
    exit 2
fi

status=0
if git grep -n -E '#include [<"](firebird/|([^">]*/)?FIBClient\.h)' -- ':!platform/db/' '*.cpp' '*.h'; then
    echo "The database client's headers are included outside platform/db/" >&2
    status=1
fi

# The compile command of each source file of the program: "file<TAB>command" lines.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
jq -r --arg root "$PWD/" '.[] | select(.file | startswith($root + "app/") or startswith($root + "platform/")
    or startswith($root + "util/")) | [(.file | ltrimstr($root)), .command] | @tsv' "$commands" >"$tmp/commands"

# Each header compiled alone: the flags of the source of the same name, else of the first source in its
# folder or above it.
flagsOf() {
    local dir
    grep -m1 -P "^\Q${1%.h}.cpp\E\t" "$tmp/commands" && return
    dir=$(dirname "$1")
    while [ "$dir" != . ]; do
        grep -m1 -P "^\Q$dir\E/[^/]*\t" "$tmp/commands" && return
        dir=$(dirname "$dir")
    done
    echo "No source gives the flags of $1" >&2
    return 1
}
jobs=()
for header in $(git ls-files 'app/*.h' 'platform/*.h' 'util/*.h'); do
    line=$(flagsOf "$header")
    command=${line#*$'\t'}
    # The compiler and its flags, without the output and the input.
    read -ra words <<<"$command"
    flags=()
    for ((i = 1; i < ${#words[@]}; ++i)); do
        case ${words[i]} in
        -o | -c) ((++i)) ;;
        *) flags+=("${words[i]}") ;;
        esac
    done
    unit="$tmp/$(echo "$header" | tr / _).cpp"
    echo "#include \"$PWD/$header\"" >"$unit"
    printf '%q ' "${words[0]}" "${flags[@]}" -fsyntax-only "$unit" >"$unit.sh"
    jobs+=("$unit.sh")
done
if ! printf '%s\n' "${jobs[@]}" | xargs -P 4 -n 1 bash; then
    echo "A header does not compile on its own" >&2
    status=1
fi
exit $status
