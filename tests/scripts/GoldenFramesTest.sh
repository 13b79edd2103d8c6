#!/usr/bin/env bash
# A scene's golden frames recorded on every processor, then checked on one:
# the same frames and sound bit for bit. A changed frame is then named.
# Usage: GoldenFramesTest.sh SOURCE_DIR BUILD_DIR SCENE
set -euo pipefail
golden=$1/scripts/golden-frames
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$golden" --scene="$3" "$2" "$dir"
taskset -c 0 "$golden" --check --scene="$3" "$2" "$dir"
# The 20th frame's checksum changed, as a change of the picture would.
sed -i '20s/^./x/' "$dir/scene$3.sha256"
frame=$(sed -n '20s/.*  //p' "$dir/scene$3.sha256")
if report=$("$golden" --check --scene="$3" "$2" "$dir" 2>&1); then
  echo "FAIL: a changed frame passed the check" >&2
  exit 1
fi
grep -q "$frame" <<<"$report" || { echo "FAIL: the report does not name $frame: $report" >&2; exit 1; }
echo "scene $3: repeatable on one thread and on all; a changed frame is named"
