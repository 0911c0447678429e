#!/usr/bin/env bash
# Opens `velmo --window` on a fresh home under a virtual X server and drives it with a real mouse.
# Scenario "tile" (the default): clicks a web tile of the default board and expects the store page to have
# been handed to the device, the board on screen, and a clean exit.
# Scenario "stuck-sign-in": signs in to the note service at a server that never answers, closes the window
# while the sign-in waits, and expects velmo to end within a few seconds, cleanly, with its preferences
# written.
# Usage: device-window-test.sh VELMO WORK_FOLDER STORE_PAGE [SCENARIO]. Exit 0 passed, 1 failed, 77
# skipped (no X server or no tool to drive it; with VELMO_REQUIRE_TEST_TOOLS=1 that fails instead, so a run
# that could not open the window does not pass).
set -u

velmo=$1
work=$2
store=$3
scenario=${4:-tile}
# The middle of the bottom row's first tile, in screen points (the window is at scale 1).
tile_x=55
tile_y=314

xvfb_pid=
velmo_pid=
silent_pid=
cleanup() {
    [ -n "$velmo_pid" ] && kill -KILL "$velmo_pid" 2>/dev/null
    [ -n "$silent_pid" ] && kill -TERM "$silent_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    if [ -f "$work/velmo.log" ]; then
        echo "--- velmo's output"
        cat "$work/velmo.log"
    fi
    exit 1
}

# A tool of the machine is missing: the test skips, unless the run asks for every tool.
missing_tool() {
    case "${VELMO_REQUIRE_TEST_TOOLS:-0}" in
    "" | 0) ;;
    *) fail "missing test tool (required here by VELMO_REQUIRE_TEST_TOOLS=1): $*" ;;
    esac
    echo "skipped: $*"
    exit 77
}

# Polls `condition` every tenth of a second for at most `seconds`; false when it never held.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while [ "$tries" -gt 0 ]; do
        "$@" && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

rm -rf "$work"
mkdir -p "$work/home" || fail "cannot make $work"

# Without any display the window cannot open: a message and status 2.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$velmo" --window --home "$work/nodisplay" \
    >"$work/nodisplay.log" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "--window without a display ended with $status, not 2"
grep -q "DISPLAY" "$work/nodisplay.log" || fail "--window without a display did not say why"

# The server picks a free display itself, so parallel runs cannot collide.
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || missing_tool "$tool is not installed (packages xvfb, xdotool, imagemagick)"
done
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_written() { [ -s "$work/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
wait_for 15 display_written
display=$(tr -dc '0-9' <"$work/display")
if [ -z "$display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "--- Xvfb's output"
    cat "$work/xvfb.log"
    missing_tool "Xvfb could not start here"
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY

velmo_ended() { ! kill -0 "$velmo_pid" 2>/dev/null; }

if [ "$scenario" = stuck-sign-in ]; then
    # A note service that reads each request, notes it, and never answers.
    python3 - "$work/silent.port" "$work/silent.log" <<'EOF_SERVER' &
import os, socket, sys, threading
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
with open(sys.argv[1] + ".new", "w") as port:
    port.write(str(server.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
held = []
def hold(connection):
    if connection.recv(65536):
        with open(sys.argv[2], "a") as log:
            log.write("request\n")
    while connection.recv(65536):
        pass
while True:
    connection, _ = server.accept()
    held.append(connection)
    threading.Thread(target=hold, args=(connection,), daemon=True).start()
EOF_SERVER
    silent_pid=$!
    port_written() { [ -s "$work/silent.port" ]; }
    wait_for 10 port_written || fail "the silent note service did not start"
    service="http://127.0.0.1:$(cat "$work/silent.port")"
    cat >"$work/settings.plist" <<EOF_SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>evernoteUserStoreURL</key><string>$service/edam/user</string>
<key>evernoteNetStoreURLBase</key><string>$service/edam/note/</string>
<key>evernoteConsumerKey</key><string>key</string>
<key>evernoteSecret</key><string>secret</string>
<key>defaultFavoriteURLSharers</key><array><string>SHKEvernote</string></array>
</dict></plist>
EOF_SETTINGS

    "$velmo" --window --home "$work/home" --config "$work/settings.plist" >"$work/velmo.log" 2>&1 &
    velmo_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velmo$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "no window named Velmo appeared"
    click() { timeout 10 xdotool mousemove --window "$window" "$1" "$2" click 1 || fail "xdotool could not click"; }
    type_text() { timeout 10 xdotool type --delay 30 "$1" || fail "xdotool could not type"; }
    look() { timeout 10 import -window "$window" png:- 2>/dev/null | md5sum; }
    # Clicks, then waits until the screen has changed and stopped sliding, however slow the machine: a
    # click that comes while a screen still slides in could be taken by the one beneath.
    click_and_settle() {
        local before now last tries
        before=$(look)
        click "$1" "$2"
        changed() { now=$(look); [ "$now" != "$before" ]; }
        wait_for 20 changed || fail "the click at $1,$2 changed nothing on screen"
        for tries in $(seq 100); do
            sleep 0.2
            last=$now
            now=$(look)
            [ "$now" = "$last" ] && return 0
        done
    }
    board_shown() { [ -s "$work/home/Documents/main.xml" ]; }
    wait_for 20 board_shown || fail "the board was never saved"
    # The share button, the sheet's note service, the login form (the caret starts in the user name),
    # and its Login button.
    click_and_settle 285 468
    click_and_settle 160 330
    type_text someone
    click 207 141
    type_text pw
    click 288 42
    signed_in() { [ -s "$work/silent.log" ]; }
    wait_for 10 signed_in || fail "the sign-in never reached the note service"

    closed=$(date +%s%N)
    kill -TERM "$velmo_pid"
    wait_for 10 velmo_ended || fail "velmo did not end within 10 s of being closed during a sign-in"
    wait "$velmo_pid"
    status=$?
    velmo_pid=
    echo "velmo ended $(( ($(date +%s%N) - closed) / 1000000 )) ms after its window was closed"
    [ "$status" -eq 0 ] || fail "velmo ended with status $status after its window was closed during a sign-in"
    if grep -qiE "sanitizer|runtime error" "$work/velmo.log"; then
        fail "velmo reported a fault as it ended"
    fi
    grep -q "<key>kRatingPromptUseCount</key>" "$work/home/Library/Preferences/com.velmo.speeddial.plist" ||
        fail "the preferences were not written"
    echo "passed"
    exit 0
fi

"$velmo" --window --home "$work/home" >"$work/velmo.log" 2>&1 &
velmo_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velmo$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window named Velmo appeared"
kill -0 "$velmo_pid" 2>/dev/null || fail "velmo ended before it was used"

timeout 10 xdotool mousemove --window "$window" "$tile_x" "$tile_y" click 1 || fail "xdotool could not click"

# The tile opens its page after a short pause, on the real clock.
store_opened() { grep -qxF "$store" "$work/home/Device/opened-urls.log" 2>/dev/null; }
wait_for 10 store_opened || fail "the store page was not opened after clicking the web tile"

timeout 20 import -window root "$work/screen.png" || fail "no screenshot could be taken"
eval "$(timeout 10 xdotool getwindowgeometry --shell "$window")"
# The board is a picture, not one flat colour: many colours within the window's part of the screen.
colours=$(timeout 20 convert "$work/screen.png" -crop "320x480+${X}+${Y}" +repage -format '%k' info:)
[ "${colours:-0}" -gt 50 ] || fail "the screenshot shows no board (only ${colours:-0} colours in the window)"
echo "screenshot: $work/screen.png"

# Closing ends the application cleanly.
kill -TERM "$velmo_pid"
wait_for 10 velmo_ended || fail "velmo did not end within 10 s of being closed"
wait "$velmo_pid"
status=$?
velmo_pid=
[ "$status" -eq 0 ] || fail "velmo ended with status $status after its window was closed"
echo "passed"
exit 0
