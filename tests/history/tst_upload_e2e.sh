#!/usr/bin/env bash
# Upload of a capture as a user makes it with the real program: the tray
# program runs with upload settings seeded in a fresh data folder (through
# the program's own setters, the secret sealed); the tray menu's "区域截图"
# opens the capture overlay, xdotool drags a region and clicks the toolbar's
# upload button. Checked with the program's log, xclip, botocore (the object
# fetched back) and ImageMagick (pixels equal the history's copy).
#
#   tst_upload_e2e.sh <tessary> <tst_uploadseed> <folder of the local S3 server>
# Screenshots of the toasts land in $TESSARY_UPLOAD_SHOTS when it is set.
set -u
exe=$1
seed=$2
node=$3
support=$(cd "$(dirname "$0")/../support" && pwd)
work=$(mktemp -d /tmp/tessary-upload-e2e.XXXXXX)
shots=${TESSARY_UPLOAD_SHOTS:-$work/shots}
mkdir -p "$shots"
py=/usr/bin/python3

. "$(dirname "$0")/../support/e2e.sh"

pids=()
servers=()
cleanup() {
  "$exe" --quit >/dev/null 2>&1
  for fd in "${servers[@]}"; do eval "exec $fd>&-"; done
  sleep 0.5
  stop_own "${pids[@]}"
  wait 2>/dev/null
  [ -n "${TESSARY_KEEP_TEST_HOME:-}" ] || [ "$failures" -gt 0 ] || rm -rf "$work"
}
trap cleanup EXIT

[ -f "$node/s3server.cjs" ] && [ -d "$node/node_modules" ] || { echo "FAIL: local S3 server not installed in $node"; exit 1; }

# start_server <fd> <name> <command...>: runs a server whose standard input is
# a fifo held open on fd; sets PORT_<name>.
start_server() {
  local fd=$1 name=$2; shift 2
  mkfifo "$work/$name.in"
  "$@" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" & pids+=($!)
  eval "exec $fd>\"$work/$name.in\""
  servers+=("$fd")
  local i
  for i in $(seq 100); do
    grep -q '^PORT ' "$work/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  eval "PORT_$name=$(awk '/^PORT /{print $2}' "$work/$name.out")"
}

mkdir -p "$work/s3data"
start_server 7 s3 node "$node/s3server.cjs" "$work/s3data" shots
start_server 8 slow "$py" "$support/s3standin.py" slow 12000
start_server 9 judge "$py" "$support/s3standin.py" botocore
[ -n "$PORT_s3" ] && [ -n "$PORT_slow" ] && [ -n "$PORT_judge" ] || { echo "FAIL: servers did not start"; exit 1; }
closed=$("$py" -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')

# Something still and busy to capture.
convert -size 1200x800 plasma:fractal -seed 11 "$work/pattern.png"
display -geometry +100+100 "$work/pattern.png" >/dev/null 2>&1 & pids+=($!)
sleep 1.5

# run_case <name> <seconds to wait for the outcome> [seed arguments...]
# A fresh data folder, seeded; the program started; region dragged; the
# upload button clicked. Leaves $log (the program's log) and $data.
run_case() {
  local name=$1 wait=$2; shift 2
  export HOME=$work/$name
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  if [ $# -gt 0 ]; then
    TESSARY_TEST_SECRET=S3RVER "$seed" "$@" >"$work/$name.seed.log" 2>&1 || fail "$name: seeding failed"
  fi
  echo text | xclip -selection clipboard >/dev/null 2>&1
  "$exe" >"$work/$name.tray.log" 2>&1 & pids+=($!)
  program=$!
  wait_for_tray "$program" || fail "$name: the tray did not come up"
  # The tray menu's "区域截图", its first row.
  open_from_tray 1 || fail "$name: the capture overlay did not open"
  # The toolbar's upload button ("上传并复制链接") for this selection lies
  # below it: clicked once the toolbar has painted there.
  local under
  under=$(pixel_at 839 526)
  xdotool mousemove 300 200 mousedown 1 mousemove 500 350 mousemove 700 500 mouseup 1
  until_pixel_changes 839 526 "$under" 150 || echo "note: $name: no toolbar under the selection after 15 s"
  sleep 0.3
  xdotool mousemove 839 526 click 1
  data=$XDG_DATA_HOME/Morvane/Tessary
  log=$(ls "$data"/logs/app-*.log 2>/dev/null | head -1)
  local i
  for i in $(seq $((wait * 10))); do
    if grep -q 'S3 上传成功\|S3 上传失败' "$log" 2>/dev/null; then break; fi
    sleep 0.1
  done
  sleep 0.5
  import -window root "$shots/upload-$name.png"
}

# The case's program told to quit, and gone before the next one starts (a
# second start while it lives would only hand its request over to it).
finish_case() {
  "$exe" --quit >/dev/null 2>&1
  until_ok 300 eval '! kill -0 "$program" 2>/dev/null' || echo "note: the program still runs 30 s after --quit"
}

# The history's copy of the case's capture: the history saves it beside the
# upload, and on a loaded machine it may land after the link does.
history_copy() {
  local f=
  until_ok 100 eval 'f=$(ls -t "$data"/thumbnails/*.png 2>/dev/null | head -1); [ -n "$f" ]'
  echo "$f"
}
# same_as_history <picture>: true when it equals the history's copy pixel for
# pixel; else says how it differs.
same_as_history() {
  local copy d
  copy=$(history_copy)
  [ -n "$copy" ] || { echo "no history copy in $data/thumbnails"; return 1; }
  d=$(differs "$1" "$copy")
  [ "$d" = 0 ] && return 0
  echo "$(identify -format '%wx%h %b' "$1" 2>&1) against $(identify -format '%wx%h %b' "$copy" 2>&1): $d"
  return 1
}

common=("enabled=1" "endpoint=127.0.0.1:$PORT_s3" "bucket=shots" "access=S3RVER" "pathStyle=1" "https=0" "prefix=caps")

# 1. No settings: the set-up toast, nothing sent.
run_case nosettings 1
grep -q 'S3 上传 · not set up' "$log" && pass "nosettings: the set-up toast (upload-nosettings.png)" \
  || fail "nosettings: the upload action did not run"
grep -q 'S3 上传 · PUT' "$log" && fail "nosettings: something was sent" || pass "nosettings: nothing sent"
finish_case

# 2. PNG, path style: the link on the clipboard, the object equal to the history's copy.
run_case png 15 "${common[@]}"
link=$(xclip -selection clipboard -o 2>/dev/null)
if [[ $link =~ ^http://127\.0\.0\.1:$PORT_s3/shots/caps/Tessary_Upload_.*\.png$ ]]; then
  pass "png: link on the clipboard $link"
  key=$("$py" -c 'import sys,urllib.parse;print(urllib.parse.unquote(sys.argv[1].split("/shots/",1)[1]))' "$link")
  if "$py" "$support/s3ref.py" get "http://127.0.0.1:$PORT_s3" shots "$key" "$work/got.png" 2>"$work/get.err"; then
    [ "$(identify -format %m "$work/got.png")" = PNG ] && pass "png: stored as PNG" || fail "png: not a PNG"
    if why=$(same_as_history "$work/got.png"); then pass "png: pixels equal the history's copy"
    else fail "png: differs from the history copy: $why"; fi
  else
    fail "png: botocore could not fetch $key: $(cat "$work/get.err")"
  fi
else
  fail "png: clipboard holds '$link'"
fi
grep -q 'S3 上传成功' "$log" && pass "png: success logged" || fail "png: no success in the log"
finish_case

# 3. JPEG at the configured quality.
run_case jpg 15 "${common[@]}" format=jpg jpgQuality=80
link=$(xclip -selection clipboard -o 2>/dev/null)
if [[ $link == *.jpg ]]; then
  key=$("$py" -c 'import sys,urllib.parse;print(urllib.parse.unquote(sys.argv[1].split("/shots/",1)[1]))' "$link")
  "$py" "$support/s3ref.py" get "http://127.0.0.1:$PORT_s3" shots "$key" "$work/got.jpg" 2>/dev/null
  [ "$(identify -format %m "$work/got.jpg" 2>/dev/null)" = JPEG ] && pass "jpg: stored as JPEG" || fail "jpg: not a JPEG"
else
  fail "jpg: clipboard holds '$link'"
fi
finish_case

# 4. Virtual-hosted style on a name that resolves here (shots.s3.localhost),
#    the signature judged by botocore on arrival.
run_case vhost 15 "${common[@]}" "endpoint=s3.localhost:$PORT_judge" pathStyle=0
link=$(xclip -selection clipboard -o 2>/dev/null)
if [[ $link == "http://shots.s3.localhost:$PORT_judge/caps/"*.png ]]; then
  pass "vhost: link $link"
  curl -sf --max-time 30 -o "$work/vhost.png" "$link" || fail "vhost: the link could not be fetched"
  if why=$(same_as_history "$work/vhost.png"); then pass "vhost: pixels equal the history's copy"
  else fail "vhost: stored object differs: $why"; fi
else
  fail "vhost: clipboard holds '$link'; log: $(grep 'S3 上传' "$log" | tail -2)"
fi
finish_case

# 5-7. Failures, each in its toast (and the log's warning).
expect_failure() {
  local name=$1 text=$2
  if grep -q "S3 上传失败 .*$text" "$log"; then pass "$name: $text"; else
    fail "$name: expected '$text'; log: $(grep 'S3 上传' "$log" | tail -2)"; fi
  # The capture itself is copied as any capture is; no link may be there.
  [[ $(xclip -selection clipboard -o 2>/dev/null) == http* ]] && fail "$name: a link on the clipboard" \
    || pass "$name: no link on the clipboard"
}
run_case wrongsecret 15 "${common[@]}" secret=not-the-right-one-9931
expect_failure wrongsecret "密钥不对"
grep -rq 'not-the-right-one-9931' "$data" && fail "wrongsecret: the secret is written in the clear under $data" \
  || pass "wrongsecret: the secret appears in no log and no settings file"
finish_case
run_case nobucket 15 "${common[@]}" bucket=nosuchbucket
expect_failure nobucket "桶不存在"
finish_case
run_case closedport 15 "${common[@]}" "endpoint=127.0.0.1:$closed"
expect_failure closedport "连不上服务器"
finish_case

# 8. A slow server: the progress toast after the start toast, then success.
run_case slow 3 "${common[@]}" "endpoint=127.0.0.1:$PORT_slow"
sleep 1.5
import -window root "$shots/upload-slow-progress.png"
for i in $(seq 600); do grep -q 'S3 上传成功\|S3 上传失败' "$log" && break; sleep 0.1; done
grep -q 'S3 上传成功' "$log" && pass "slow: finished" || fail "slow: $(grep 'S3 上传' "$log" | tail -1)"
finish_case

[ "$failures" = 0 ] || { echo "$failures check(s) failed; logs in $work"; exit 1; }
echo "all upload checks passed"
