#!/usr/bin/env bash
# The package tool as a release engineer uses it: its command line (help, version, usage
# errors), the publishing refusals (a key that exists, a published version rewritten, the
# host's current version lowered) with the host left as it was, the republish of old content
# under a new sequence, and `verify` catching a changed, a cut and a missing file, a wrong
# key and a broken version file.
#   pkgtool_publishing.sh PKGTOOL
set -uo pipefail
PKGTOOL="$1"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }

# expect STATUS STREAM PATTERN -- ARGS...: runs pkgtool; checks the exit status and that
# STREAM (out|err) matches PATTERN; a usage error must be one line.
expect() {
    local status="$1" stream="$2" pattern="$3"; shift 4
    "$PKGTOOL" "$@" >"$TMP/out" 2>"$TMP/err"
    local got=$?
    [ "$got" -eq "$status" ] || fail "pkgtool $* exited $got, not $status: $(cat "$TMP/err")"
    grep -Eq -- "$pattern" "$TMP/$stream" ||
        fail "pkgtool $*: $stream does not match '$pattern': $(cat "$TMP/$stream")"
    if [ "$status" -eq 2 ] && [ "$(wc -l <"$TMP/err")" -ne 1 ]; then
        fail "pkgtool $*: a usage error takes one line: $(cat "$TMP/err")"
    fi
}

cd "$TMP" || exit 1
mkdir -p assets/Assets/Data other
printf 'alpha' >assets/Assets/Data/a.txt
printf 'bravo' >assets/Assets/Data/b.txt

# The command line.
expect 0 out '^Usage: pkgtool'                          -- --help
expect 0 out 'pkgtool build'                            -- build --help
expect 0 out '^pkgtool [0-9]+\.[0-9]+\.[0-9]+$'         -- --version
expect 2 err '^pkgtool: .*--bogus'                      -- --bogus
expect 2 err '^pkgtool: .*--bogus'                      -- build --bogus x
expect 2 err '^pkgtool: .*command'                      --
expect 2 err '^pkgtool: .*--input.*missing'             -- build --input missing --output www --version 1 --key k.pem
expect 2 err '^pkgtool: .*--key.*nokey.pem'             -- build --input assets --output www --version 1 --key nokey.pem

# Keys: never replaced without --force.
expect 0 out 'key pair written'                         -- keygen --private k.pem --public p.pem
cp k.pem k.before
expect 1 err "^pkgtool: 'k.pem' exists already; pass --force" -- keygen --private k.pem --public new.pem
expect 1 err "^pkgtool: 'p.pem' exists already"          -- keygen --private new.pem --public p.pem
cmp -s k.pem k.before || fail "keygen replaced the private key"
expect 2 err '^pkgtool: .*HOSTDIR.*nohost'              -- verify --public p.pem nohost
expect 2 err '^pkgtool: .*--ship requires --buildin'    -- build --input assets --output www --version 1 --key k.pem --ship A
[ -e www ] && fail "a usage error wrote something"
[ -e new.pem ] && fail "a refused keygen wrote a file"
expect 0 out 'key pair written'                         -- keygen --private other/k.pem --public other/p.pem
cp other/k.pem other/k.before
expect 0 out 'key pair written'                         -- keygen --private other/k.pem --public other/p.pem --force
cmp -s other/k.pem other/k.before && fail "--force kept the old key"

# Publishing: each version one sequence higher; never rewritten, never lowered.
expect 0 out 'DefaultPackage 1 \(sequence 1\)'          -- build --input assets --output www --version 1 --key k.pem
expect 0 out 'already published: the host is unchanged' -- build --input assets --output www --version 1 --key k.pem
printf 'alpha, second edition' >assets/Assets/Data/a.txt
expect 0 out 'DefaultPackage 2 \(sequence 2\)'          -- build --input assets --output www --version 2 --key k.pem
cp -a www www.before
printf 'charlie' >assets/Assets/Data/c.txt
expect 1 err "^pkgtool: version '1' is already published on the host with other content" \
                                                        -- build --input assets --output www --version 1 --key k.pem
expect 1 err "^pkgtool: version '1.5' is lower than the host's current version '2'" \
                                                        -- build --input assets --output www --version 1.5 --key k.pem
expect 1 err "cannot be read with this key"             -- build --input assets --output www --version 9 --key other/k.pem
expect 1 err "^pkgtool: version '7' is not on the host" -- build --from 7 --output www --version 9 --key k.pem
diff -r www www.before >/dev/null || fail "a refused build changed the host"

# Going back: the old content under a new, higher sequence, no file copied.
expect 0 out 'DefaultPackage 3 \(sequence 3\): 2 files \(0 new\).*the content of 1' \
                                                        -- build --from 1 --output www --version 3 --key k.pem
[ "$(cat www/DefaultPackage.version)" = 3 ] || fail "the republished version is not current"
grep -q $'^asset\t/sequence/3\t0$' www/DefaultPackage_3.manifest || fail "no sequence 3 in the manifest"
diff <(grep -v -e sequence -e '^version' -e '^signature' www/DefaultPackage_1.manifest) \
     <(grep -v -e sequence -e '^version' -e '^signature' www/DefaultPackage_3.manifest) >/dev/null ||
    fail "version 3 does not list version 1's content"
expect 0 out '3 version\(s\), 3 file\(s\) checked: OK'   -- verify --public p.pem www

# verify: each damage on a fresh copy of the host, named in the output, exit 1.
name_a1=$(awk -F'\t' '$1=="file" && $2 ~ /^a_/ {print $2; exit}' www/DefaultPackage_1.manifest)
check() {  # check WHAT PATTERN DAMAGE...
    local what="$1" pattern="$2"; shift 2
    rm -rf host; cp -a www host
    (cd host && eval "$@")
    "$PKGTOOL" verify --public "${KEY:-p.pem}" host >"$TMP/out" 2>"$TMP/err"
    local got=$?
    [ "$got" -eq 1 ] || fail "verify of $what exited $got, not 1"
    grep -Eq -- "$pattern" "$TMP/err" || fail "verify of $what: '$pattern' not in: $(cat "$TMP/err")"
    grep -q 'do not publish it' "$TMP/err" || fail "verify of $what: no verdict"
}
check "a changed file" "file '$name_a1' of version '.*' does not match its SHA-256" \
    "printf 'ALPHA' >'$name_a1'"
check "a cut file" "file '$name_a1' of version '.*' has 3 bytes, not 5" "printf 'alp' >'$name_a1'"
check "a missing file" "file '$name_a1' of version '.*' is missing" "rm '$name_a1'"
check "a changed manifest" "DefaultPackage_2.manifest: .*signature does not verify" \
    "sed -i 's/Data/DATA/' DefaultPackage_2.manifest"
KEY=other/p.pem check "another key" "DefaultPackage_1.manifest: .*signature does not verify" true
check "a missing version file" "no usable version file" "rm DefaultPackage.version"
check "a version file naming nothing" "names '8', whose manifest is missing" \
    "printf 8 >DefaultPackage.version"
check "a version file moved back" "names '1' \(sequence 1\), but '3' has sequence 3" \
    "printf 1 >DefaultPackage.version"

if [ "$FAILS" -ne 0 ]; then echo "$FAILS failure(s)"; exit 1; fi
echo "pkgtool publishing: OK"
