#!/usr/bin/env bash
# The launcher program run headless: on its embedded default (the whole start up to the
# game, which ends the program), with a data folder kept between runs, against a version
# service and a package host that are down (the dialogs and the scripted answers), and its
# refusals and stops (bad flags and folders, no answer left, the time limit, a signal).
# usage: launcher_test.sh <launcher> <content/Lang folder>
set -euo pipefail
launcher="$1"
lang="$2"
work="$(mktemp -d)"
bg=""
cleanup() {
    if [ -n "$bg" ]; then kill -KILL "$bg" 2>/dev/null || true; wait "$bg" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# run NAME ARGS...: runs the launcher headless (bounded), keeps its status and output.
run() {
    local name="$1"; shift
    set +e
    timeout 120 "$launcher" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
    status=$?
    set -e
    out="$work/$name.out"
    err="$work/$name.err"
}
expect_status() { [ "$status" -eq "$1" ] || fail "$2: status $status, not $1; stderr: $(cat "$err"); stdout: $(tail -5 "$out")"; }
has_line() { grep -qxF -- "$2" "$1" || fail "no line '$2' in $1: $(cat "$1")"; }
has_text() { grep -qF -- "$2" "$1" || fail "no '$2' in $1: $(cat "$1")"; }
lacks() { if grep -q -- "$2" "$1"; then fail "'$2' in $1: $(grep -- "$2" "$1")"; fi; }
count() { grep -c -- "$2" "$1" || true; }
# Text N of the section [Patcher] in a language file (text 0 is the line after the header).
text() { sed -n "$(( $2 + 2 ))p" "$lang/$1.txt"; }

# ---- help and refusals ----
run help --help
expect_status 0 "--help"
for flag in --version-url --package-url --data --resources --package-dir --headless --answer \
            --max-seconds --lang --quiet --host-stall --host-down --help; do
    has_text "$out" "  $flag "
done

run badflag --bogus
expect_status 2 "an unknown flag"
has_text "$err" "unknown option --bogus"

run badresources --headless --resources "$work/none"
expect_status 2 "a missing resource folder"
has_text "$err" "the resource folder $work/none is not a folder"

mkdir -p "$work/badconfig/Config"
printf 'not json' >"$work/badconfig/Config/BuildTarget.json"
run badconfig --headless --resources "$work/badconfig"
expect_status 2 "a configuration that cannot be read"
has_text "$err" "the configuration in $work/badconfig cannot be read"

mkdir -p "$work/empty"
run nopackage --headless --package-dir "$work/empty"
expect_status 2 "a package folder without a package"
has_text "$err" "no package to serve in $work/empty"

# ---- the embedded default: the whole start, the game ends the program ----
run embedded --headless --max-seconds 100
expect_status 0 "the embedded default"
has_line "$out" "label: V 1.1.0G"
has_text "$out" "progress: "
has_line "$out" "log: Patcher Destroyed"
has_line "$out" "log: The game has started. Goodbye."
lacks "$out" "^dialog:"
lacks "$out" "^error:"

# A data folder kept between runs: the second start finds the files it downloaded and
# simulates the download; the language choice and the log stay there.
run firstdata --headless --data "$work/data" --max-seconds 100
expect_status 0 "a first start in a given data folder"
run seconddata --headless --data "$work/data" --max-seconds 100
expect_status 0 "a second start in the same data folder"
has_line "$out" "log: The game has started. Goodbye."
has_text "$out" "progress: 9"  # the simulated download ends at 29/30
has_text "$work/data/preferences.json" '"Lang"'
[ "$(count "$work/data/launcher.log" "The game has started. Goodbye.")" -eq 2 ] \
    || fail "the log in the data folder: $(cat "$work/data/launcher.log")"

# --quiet keeps the label and errors but no info lines.
run quiet --headless --quiet --max-seconds 100
expect_status 0 "--quiet"
has_line "$out" "label: V 1.1.0G"
lacks "$out" "^log:"

# ---- failures and their dialogs ----
# Nothing listens on port 1: every version request fails at once.
down="http://127.0.0.1:1"
versionDialog="dialog: $(text 2 1) [$(text 2 2)] [$(text 2 3)]"
run retry --headless --version-url "$down" --answer right,Retry,left --max-seconds 60
expect_status 0 "retry twice, then quit"
[ "$(count "$out" "^dialog:")" -eq 3 ] || fail "three version dialogs: $(cat "$out")"
has_line "$out" "$versionDialog"
has_line "$out" "answer: $(text 2 3)"
has_line "$out" "answer: $(text 2 2)"
has_text "$out" "error: URL [$down/get_server_list]"

run noanswer --headless --version-url "$down" --max-seconds 60
expect_status 4 "a dialog without an answer"
has_line "$out" "$versionDialog"
has_text "$err" "no answer left for the dialog"

run wronganswer --headless --version-url "$down" --answer Update --max-seconds 60
expect_status 4 "an answer that fits no button"
has_text "$err" 'the answer "Update" fits no button'

# The stored language choice: the dialog in Simplified Chinese, answered by its caption.
run chinese --headless --lang 1 --version-url "$down" --answer "$(text 1 2)" --max-seconds 60
expect_status 0 "the Chinese dialog"
has_line "$out" "dialog: $(text 1 1) [$(text 1 2)] [$(text 1 3)]"
has_line "$out" "answer: $(text 1 2)"

# The package host is down: the manifest update fails, and its dialog only lets one quit.
run manifest --headless --package-url "$down" --answer left --max-seconds 60
expect_status 0 "the manifest failure"
has_line "$out" "dialog: $(text 2 7) [$(text 2 2)]"

# The package host goes down when the download begins and comes back with the dialog: one
# download failure dialog, and its retry completes the start.
run hostdown --headless --host-down --answer right --max-seconds 100
expect_status 0 "the download failure and its retry"
[ "$(count "$out" "^dialog:")" -eq 1 ] || fail "one download dialog: $(cat "$out")"
has_line "$out" "dialog: $(text 2 8) [$(text 2 2)] [$(text 2 3)]"
has_text "$out" "error: Download file ["
has_line "$out" "log: The game has started. Goodbye."

# ---- stops ----
run limit --headless --host-stall --max-seconds 2
expect_status 3 "the time limit"
has_text "$out" "log: Package host: stalling every file answer"
has_text "$err" "gave up after 2 seconds"

# A stop signal ends the run within a frame, cleanly.
"$launcher" --headless --host-stall >"$work/signal.out" 2>"$work/signal.err" </dev/null &
bg=$!
for _ in $(seq 1 200); do  # bounded: about 20 seconds
    grep -q "stalling every file answer" "$work/signal.out" && break
    kill -0 "$bg" 2>/dev/null || fail "the launcher ended early: $(cat "$work/signal.err")"
    sleep 0.1
done
grep -q "stalling every file answer" "$work/signal.out" || fail "the download did not begin"
kill -TERM "$bg"
set +e
for _ in $(seq 1 200); do kill -0 "$bg" 2>/dev/null || break; sleep 0.1; done
kill -0 "$bg" 2>/dev/null && fail "the launcher did not stop on SIGTERM"
wait "$bg"
status=$?
set -e
bg=""
err="$work/signal.err"; out="$work/signal.out"
expect_status 143 "SIGTERM"
has_text "$err" "stopped by signal 15"

echo "launcher: all checks passed"
