#!/usr/bin/env bash
# The launcher program run headless: on its embedded default (the whole start up to the
# game, which ends the program), with a data folder kept between runs, against a version
# service and a package host that are down (the dialogs and the scripted answers, the log
# file's form and bound), plain lines for a dumb terminal, and its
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
            --max-seconds --lang --quiet --host-stall --host-down --log-limit --version --help; do
    has_text "$out" "  $flag "
done
has_text "$out" "5 the player quit from a failure dialog"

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
# The log on standard error, what the interface shows on standard output.
has_line "$err" "log: Patcher Destroyed"
has_line "$err" "log: The game has started. Goodbye."
lacks "$out" "^log:"
lacks "$out" "^dialog:"
lacks "$err" "^error:"

# A data folder kept between runs: the second start finds the files it downloaded and
# simulates the download; the language choice and the log stay there.
run firstdata --headless --data "$work/data" --max-seconds 100
expect_status 0 "a first start in a given data folder"
run seconddata --headless --data "$work/data" --max-seconds 100
expect_status 0 "a second start in the same data folder"
has_line "$err" "log: The game has started. Goodbye."
has_text "$out" "progress: 9"  # the simulated download ends at 29/30
has_text "$work/data/preferences.json" '"Lang"'
log="$work/data/launcher.log"
[ "$(count "$log" "The game has started. Goodbye.")" -eq 2 ] || fail "the log in the data folder: $(cat "$log")"
# Every line with its UTC time and level; each run opened by a start line.
stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z (info|error) '
[ "$(grep -cEv "$stamp" "$log" || true)" -eq 0 ] || fail "log lines without time and level: $(grep -Ev "$stamp" "$log")"
[ "$(grep -cE "${stamp}launcher [0-9]+\.[0-9]+\.[0-9]+ started \(pid [0-9]+, data folder $work/data\)$" "$log")" -eq 2 ] \
    || fail "two start lines: $(cat "$log")"
head -1 "$log" | grep -q " started (pid " || fail "the log does not open with a start line: $(head -1 "$log")"

# --quiet keeps the label and errors but no info lines.
run quiet --headless --quiet --max-seconds 100
expect_status 0 "--quiet"
has_line "$out" "label: V 1.1.0G"
lacks "$out" "^log:"
lacks "$err" "^log:"

# TERM dumb or unset: plain lines even on a terminal (a pseudo-terminal from script(1)).
if command -v script >/dev/null 2>&1; then
    for term in dumb ""; do
        set +e
        TERM="$term" timeout 120 script -qec "'$launcher' --max-seconds 100" /dev/null \
            >"$work/dumb.out" 2>&1 </dev/null
        status=$?
        set -e
        out="$work/dumb.out"; err="$work/dumb.out"
        expect_status 0 "TERM='$term' on a terminal"
        has_text "$out" "label: V 1.1.0G"
        has_text "$out" "log: The game has started. Goodbye."
        lacks "$out" $'\x1b\\['
    done
fi

# ---- failures and their dialogs ----
# Nothing listens on port 1: every version request fails at once.
down="http://127.0.0.1:1"
versionDialog="dialog: $(text 2 1) [$(text 2 2)] [$(text 2 3)]"
run retry --headless --version-url "$down" --answer right,Retry,left --max-seconds 60
expect_status 5 "retry twice, then quit from the dialog"
[ "$(count "$out" "^dialog:")" -eq 3 ] || fail "three version dialogs: $(cat "$out")"
has_line "$out" "$versionDialog"
has_line "$out" "answer: $(text 2 3)"
has_line "$out" "answer: $(text 2 2)"
has_text "$err" "error: URL [$down/get_server_list]"
has_line "$err" "launcher: quit from a failure dialog"
lacks "$out" "^error:"

# Many retries with a small log limit: the log file is moved aside at the limit, one previous
# file is kept, and both stay bounded.
answers="$(printf 'right,%.0s' $(seq 1 150))left"
run manyretries --headless --quiet --data "$work/retrydata" --log-limit 4096 \
    --version-url "$down" --answer "$answers" --max-seconds 100
expect_status 5 "150 retries, then quit"
[ "$(count "$out" "^dialog:")" -eq 151 ] || fail "151 version dialogs: $(count "$out" "^dialog:")"
log="$work/retrydata/launcher.log"
[ -f "$log.1" ] || fail "no previous log file after many retries: $(ls "$work/retrydata")"
for f in "$log" "$log.1"; do
    size=$(stat -c %s "$f")
    [ "$size" -le 4096 ] || fail "$f has $size bytes, above the limit of 4096"
    [ "$(grep -cEv "$stamp" "$f" || true)" -eq 0 ] || fail "lines without time and level in $f"
done
[ "$(ls "$work/retrydata" | grep -c '^launcher\.log')" -eq 2 ] || fail "more than one previous log: $(ls "$work/retrydata")"
grep -q "error URL \[$down/get_server_list\]" "$log" || fail "the last retries are not in the log: $(tail -3 "$log")"

run noanswer --headless --version-url "$down" --max-seconds 60
expect_status 4 "a dialog without an answer"
has_line "$out" "$versionDialog"
has_text "$err" "no answer left for the dialog"

run wronganswer --headless --version-url "$down" --answer Update --max-seconds 60
expect_status 4 "an answer that fits no button"
has_text "$err" 'the answer "Update" fits no button'

# The stored language choice: the dialog in Simplified Chinese, answered by its caption.
run chinese --headless --lang 1 --version-url "$down" --answer "$(text 1 2)" --max-seconds 60
expect_status 5 "the Chinese dialog, quit"
has_line "$out" "dialog: $(text 1 1) [$(text 1 2)] [$(text 1 3)]"
has_line "$out" "answer: $(text 1 2)"

# The package host is down: the manifest update fails, and its dialog only lets one quit.
run manifest --headless --package-url "$down" --answer left --max-seconds 60
expect_status 5 "quit from the manifest failure dialog"
has_line "$out" "dialog: $(text 2 7) [$(text 2 2)]"

# The package host goes down when the download begins and comes back with the dialog: one
# download failure dialog, and its retry completes the start.
run hostdown --headless --host-down --answer right --max-seconds 100
expect_status 0 "the download failure and its retry"
[ "$(count "$out" "^dialog:")" -eq 1 ] || fail "one download dialog: $(cat "$out")"
has_line "$out" "dialog: $(text 2 8) [$(text 2 2)] [$(text 2 3)]"
has_text "$err" "error: Download file ["
has_line "$err" "log: The game has started. Goodbye."

# ---- stops ----
run limit --headless --host-stall --max-seconds 2
expect_status 3 "the time limit"
has_text "$err" "log: Package host: stalling every file answer"
has_text "$err" "gave up after 2 seconds"

# A stop signal ends the run within a frame, cleanly.
"$launcher" --headless --host-stall >"$work/signal.out" 2>"$work/signal.err" </dev/null &
bg=$!
for _ in $(seq 1 200); do  # bounded: about 20 seconds
    grep -q "stalling every file answer" "$work/signal.err" && break
    kill -0 "$bg" 2>/dev/null || fail "the launcher ended early: $(cat "$work/signal.err")"
    sleep 0.1
done
grep -q "stalling every file answer" "$work/signal.err" || fail "the download did not begin"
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
