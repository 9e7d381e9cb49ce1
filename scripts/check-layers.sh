#!/usr/bin/env bash
# The layering as the compiler sees it: for each case, a one-line file including a header is
# compiled with exactly the flags a source of the including folder gets in this build (taken
# from compile_commands.json). An include the architecture forbids must fail because the header
# cannot be found; an allowed one must compile. Run by CTest in every build.
#
#   scripts/check-layers.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
build="${1:?usage: check-layers.sh BUILD_DIR [SOURCE_DIR]}"
src="${2:-$(cd "$(dirname "$0")/.." && pwd)}"
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "check-layers: no $db (configure with CMAKE_EXPORT_COMPILE_COMMANDS)" >&2; exit 1; }

# folder of the including source | included header | expected: fail or pass
CASES=(
  "platform/ui        | tarnwick/platform/assets/AssetPackage.h       | fail"
  "platform/ui        | tarnwick/platform/codepatch/PatchHost.h       | fail"
  "platform/engine    | tarnwick/platform/net/HttpClient.h            | fail"
  "platform/net       | tarnwick/core/Type.h                          | fail"
  "platform/net       | tarnwick/launcher/services/GameConfig.h       | fail"
  "framework/core     | tarnwick/platform/engine/Engine.h             | fail"
  "framework/battle   | tarnwick/scene/Singleton.h                    | fail"
  "framework/battle   | tarnwick/platform/input/EventSystem.h         | fail"
  "framework/scene    | tarnwick/launcher/flow/Patcher.h              | fail"
  "launcher/services  | tarnwick/launcher/flow/Patcher.h              | fail"
  "launcher/services  | tarnwick/launcher/ui/LangHelper.h             | fail"
  "launcher/ui        | tarnwick/launcher/flow/Patcher.h              | fail"
  "platform/ui        | tarnwick/platform/engine/GameObject.h         | pass"
  "framework/scene    | tarnwick/platform/engine/Behaviour.h          | pass"
  "framework/battle   | tarnwick/core/BaseSystem.h                    | pass"
  "launcher/flow      | tarnwick/launcher/services/GameConfig.h       | pass"
  "launcher/ui        | tarnwick/launcher/services/GameConfig.h       | pass"
)

# The compile command of the first source (by name) directly in the folder, without its
# output and input, with JSON's escapes undone.
command_for() {
  local folder="$1" line
  line="$(grep -E "^ *\"command\": \".* -c $src/$folder/[^/ ]+\.(cpp|cc)\"" "$db" | \
          awk '{ i = index($0, " -c "); print substr($0, i + 4) "\t" $0 }' | sort | head -1 | cut -f2-)"
  [ -n "$line" ] || return 1
  line="$(sed -E 's/^ *"command": "(.*)",?$/\1/; s/\\"/"/g; s/\\\\/\\/g' <<<"$line")"
  sed -E 's/ -o [^ ]+//; s/ -c [^ ]+$//' <<<"$line"
}

probe_dir="$(mktemp -d)"
trap 'rm -rf "$probe_dir"' EXIT
failures=0
for entry in "${CASES[@]}"; do
  IFS='|' read -r folder header expect <<<"$entry"
  folder="$(echo $folder)"; header="$(echo $header)"; expect="$(echo $expect)"
  what="$folder includes $header"
  # A case whose header is gone would pass for the wrong reason.
  case "$header" in
    tarnwick/platform/*) file="$src/platform/${header#tarnwick/platform/}" ;;
    tarnwick/launcher/*) file="$src/launcher/${header#tarnwick/launcher/}" ;;
    *) file="$src/framework/${header#tarnwick/}" ;;
  esac
  if [ ! -f "$file" ]; then
    echo "FAIL  $what: $file does not exist; update the case"; failures=$((failures + 1)); continue
  fi
  if ! cmd="$(command_for "$folder")"; then
    echo "FAIL  $what: no source of $folder in $db"; failures=$((failures + 1)); continue
  fi
  printf '#include "%s"\n' "$header" >"$probe_dir/probe.cpp"
  out="$(cd "$build" && eval "$cmd -fsyntax-only $probe_dir/probe.cpp" 2>&1)"
  status=$?
  if [ "$expect" = pass ]; then
    if [ $status -eq 0 ]; then echo "ok    $what: compiles"
    else echo "FAIL  $what: should compile"; echo "$out" | head -5; failures=$((failures + 1)); fi
  else
    if [ $status -ne 0 ] && grep -qF "$header: No such file or directory" <<<"$out"; then
      echo "ok    $what: refused"
    elif [ $status -eq 0 ]; then
      echo "FAIL  $what: compiles, but the layering forbids it"; failures=$((failures + 1))
    else
      echo "FAIL  $what: failed for another reason"; echo "$out" | head -5; failures=$((failures + 1))
    fi
  fi
done
[ $failures -eq 0 ] && echo "check-layers: ${#CASES[@]} cases as expected" || echo "check-layers: $failures case(s) wrong"
exit $((failures > 0))
