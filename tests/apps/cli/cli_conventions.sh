#!/usr/bin/env bash
# Every program's --help, --version, unknown flags and bad values against the convention:
#   --help       exit 0, the usage on standard output, nothing on standard error
#   --version    exit 0, exactly "<program> <version>" on standard output
#   a refusal    exit 2, nothing on standard output, one line "<program>: <what>" on standard
#                error that names the flag or value
# Every row runs; the failures are listed together at the end.
# usage: cli_conventions.sh VERSION NAME=PATH...
set -uo pipefail
version="$1"; shift
declare -A bin
for a in "$@"; do bin["${a%%=*}"]="${a#*=}"; done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder"
printf '{"BundleVersion":1}' >"$work/version.json"
missing="$work/does-not-exist"

# program | expected status | stream holding the text (out or err) | text | arguments...
# An "out" row: the text somewhere on standard output (any case). An "err" row is a refusal:
# the text must be in its single line "<program>: ...".
rows=(
  "launcher|0|out|usage: launcher|--help"
  "launcher|0|out|usage: launcher|-h"
  "launcher|0|version||--version"
  "launcher|2|err|unknown option --bogus|--bogus"
  "launcher|2|err|unexpected argument stray|stray"
  "launcher|2|err|--lang needs a whole number, not \"x\"|--lang x"
  "launcher|2|err|--max-seconds needs a number of seconds above 0|--max-seconds -1"
  "launcher|2|err|missing value after --data|--data"
  "launcher|2|err|the resource folder $missing is not a folder|--headless --resources $missing"

  "version_service|0|out|usage: version_service|--help"
  "version_service|0|version||--version"
  "version_service|2|err|unknown option --bogus|--port 0 --version-file $work/version.json --bogus"
  "version_service|2|err|--port: needs a port number from 0 to 65535, not \"abc\"|--port abc --version-file $work/version.json"
  "version_service|2|err|--port: needs a port number from 0 to 65535, not \"70000\"|--port 70000 --version-file $work/version.json"
  "version_service|2|err|missing value after --version-file|--port 0 --version-file"
  "version_service|2|err|--version-file: the file $missing does not exist|--port 0 --version-file $missing"
  "version_service|2|err|--port is required|--version-file $work/version.json"

  "pkghost|0|out|usage: pkghost|--help"
  "pkghost|0|version||--version"
  "pkghost|2|err|unknown option --bogus|--root $work/folder --bogus"
  "pkghost|2|err|--port: needs a port number from 0 to 65535, not \"abc\"|--root $work/folder --port abc"
  "pkghost|2|err|missing value after --port|--root $work/folder --port"
  "pkghost|2|err|--root: the folder $missing does not exist|--root $missing"
  "pkghost|2|err|--root is required|--port 0"

  "aotmeta|0|out|usage: aotmeta|--help"
  "aotmeta|0|version||--version"
  "aotmeta|2|err|unknown option --frobnicate|--frobnicate 1"
  "aotmeta|2|err|invalid library name 'bad name'|--library bad\\ name --out $work/folder/x"
  "aotmeta|2|err|--out: the folder $missing does not exist|--library X --out $missing/x"
  "aotmeta|2|err|missing value after --all|--all"

  "pkgtool|0|out|usage|--help"
  "pkgtool|0|version||--version"
  "pkgtool|2|err|--bogus|--bogus"
  "pkgtool|2|err|--bogus|keygen --bogus x"
)

failures=()
checked=0
for row in "${rows[@]}"; do
    IFS='|' read -r name want stream text args <<<"$row"
    prog="${bin[$name]:-}"
    if [ -z "$prog" ]; then failures+=("$name: not built"); continue; fi
    eval "argv=($args)"
    timeout 30 "$prog" "${argv[@]}" >"$work/out" 2>"$work/err" </dev/null
    got=$?
    checked=$((checked + 1))
    what="$name ${args}"
    problem=""
    if [ "$got" -ne "$want" ]; then
        problem="exit status $got, not $want"
    elif [ "$stream" = "version" ]; then
        [ "$(cat "$work/out")" = "$name $version" ] || problem="stdout '$(cat "$work/out")', not '$name $version'"
        [ -s "$work/err" ] && problem="$problem; stderr not empty: $(cat "$work/err")"
    elif [ "$stream" = "out" ]; then
        grep -qiF -- "$text" "$work/out" || problem="no '$text' on stdout"
        [ -s "$work/err" ] && problem="$problem; stderr not empty: $(head -3 "$work/err")"
    else
        lines=$(wc -l <"$work/err")
        first="$(head -1 "$work/err")"
        if [ -s "$work/out" ]; then problem="stdout not empty: $(head -3 "$work/out")"
        elif [ "$lines" -ne 1 ]; then problem="$lines lines on stderr, not one: $(cat "$work/err")"
        elif [[ "$first" != "$name: "* ]]; then problem="stderr does not begin with '$name: ': $first"
        elif [[ "$first" != *"$text"* ]]; then problem="stderr '$first' does not name '$text'"
        fi
    fi
    if [ -n "$problem" ]; then failures+=("$what: $problem"); fi
done

if [ ${#failures[@]} -gt 0 ]; then
    echo "FAIL: ${#failures[@]} of $checked rows:" >&2
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "command lines: $checked rows passed"
