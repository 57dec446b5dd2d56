# The start-up the window tests share, sourced after `set -euo pipefail` by a script that sets
# `xdriver` and defines `fail MESSAGE`: a private work folder with its data folder, the processes
# started (ended and waited for on exit), the X server, the fleet service, and waits on conditions.

work="$(mktemp -d)"
chmod 700 "$work"
mkdir -m 700 "$work/data"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: runs the command every tenth of a second until it succeeds, and fails
# once the seconds have passed without. The wait ends as soon as the command succeeds, so the limit is
# only a backstop against a hang, generous for a loaded machine.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# start_xvfb GEOMETRY: an X server with one screen of WIDTHxHEIGHTxDEPTH, the display for all that
# follows.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_for 60 test -s "$work/display" || fail "Xvfb did not start"
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

# start_service FLEET_SERVICE: the service on a free port; it writes its base URL first, and the
# programs take it from the environment.
start_service() {
    "$1" --port 0 >"$work/service.out" 2>"$work/service.log" &
    pids+=($!)
    wait_for 60 grep -q '^http://127\.0\.0\.1:[0-9]*$' "$work/service.out" || fail "the fleet service did not start"
    base_url="$(head -n 1 "$work/service.out")"
    [[ "$base_url" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "the fleet service did not start"
    export VELMORO_BASE_URL="$base_url"
}

# Waits until the pixel has the colour.
pixel_is() { [ "$("$xdriver" pixel "$1" "$2")" = "$3" ]; }
wait_pixel() {
    wait_for 60 pixel_is "$1" "$2" "$3" || fail "pixel $1,$2 is $("$xdriver" pixel "$1" "$2"), not $3 ($4)"
}

# sign_in X Y: the demo login typed in the app's window at X,Y (its top left) and sent; the service
# receives it and the vehicle list paints.
sign_in() {
    wait_pixel "$(($1 + 160))" "$(($2 + 238))" ffffff "the user name field"
    "$xdriver" click "$(($1 + 160))" "$(($2 + 238))"
    "$xdriver" type demo
    "$xdriver" key Tab
    "$xdriver" type demo
    "$xdriver" click "$(($1 + 160))" "$(($2 + 356))"       # "Sign in"
    wait_for 60 grep -q "POST /token 200" "$work/service.log" || fail "the service received no good login"
    wait_pixel "$(($1 + 300))" "$(($2 + 100))" ffffff "the vehicle list"
}

# The lower part of a phone's screen (320 points wide), far below a widget's window: the app's rows.
below() { "$xdriver" shot "$work/screen.ppm" && tail -c $((320 * 3 * 400)) "$work/screen.ppm" | md5sum; }
