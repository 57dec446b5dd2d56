#!/usr/bin/env bash
# Glancer and Velmoro side by side in real windows under Xvfb, worked through the window system's
# events. Glancer starts alone; its button starts the app, which opens in front with the focus.
# After the terms and the login, each hand-over from the widget (its chooser button while the widget
# stands over the app, then a tap on its gauges, which the app answers NO) brings the app's window
# back on top with the focus. On a screen with room, the widget at its full height and the app do
# not cover each other. Closing the app's window ends the app.
#   window_front.sh VELMORO FLEET_SERVICE XDRIVER GLANCER XWINDOWS
set -euo pipefail
app="$1" service="$2" xdriver="$3" widget="$4" xwindows="$5"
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
fail() {
    echo "window front: $*" >&2
    "$xwindows" list >&2 || true
    tail -n 20 "$work"/*.log >&2 || true
    exit 1
}

# Room for the phone's app and widget side by side, not one above the other.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

"$service" --port 0 >"$work/service.out" 2>"$work/service.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^http://127\.0\.0\.1:[0-9]*$' "$work/service.out" && break; sleep 0.1; done
base_url="$(head -n 1 "$work/service.out")"
[[ "$base_url" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "the fleet service did not start"
export VELMORO_BASE_URL="$base_url" VELMORO_DATA_ROOT="$work/data"

# "ID PID X Y WIDTH HEIGHT" of the window with the title; empty while there is none.
window() { "$xwindows" list | awk -v t="$1" '$7 == t { print $1, $2, $3, $4, $5, $6 }'; }
wait_window() {
    for _ in $(seq 100); do [ -n "$(window "$1")" ] && return 0; sleep 0.1; done
    fail "no window \"$1\""
}
# Whether the window with the title is the topmost one and holds the keyboard focus.
in_front() {
    local id
    id="$(window "$1" | cut -d' ' -f1)"
    [ -n "$id" ] && [ "$("$xwindows" list | tail -n 1 | cut -d' ' -f1)" = "$id" ] &&
        [ "$("$xwindows" focus)" = "$id" ]
}
wait_in_front() {
    for _ in $(seq 100); do in_front "$1" && return 0; sleep 0.1; done
    fail "$2: the window \"$1\" is not on top with the focus"
}
# The widget's window on top with the focus, as the user turns to it.
turn_to_widget() {
    "$xwindows" raise "$(window Glancer | cut -d' ' -f1)"
    "$xdriver" focus "$((wx + 160))" "$((wy + 12))"
    wait_in_front Glancer "turned to the widget"
}
wait_pixel() {
    for _ in $(seq 100); do
        [ "$("$xdriver" pixel "$1" "$2")" = "$3" ] && return 0
        sleep 0.1
    done
    fail "pixel $1,$2 is $("$xdriver" pixel "$1" "$2"), not $3 ($4)"
}
count() { grep -c "$1" "$work/service.log" || true; }

"$widget" --device phone >"$work/widget.log" 2>&1 &
pids+=($!)
wait_window Glancer
read -r _ _ wx wy _ _ <<<"$(window Glancer)"
"$xdriver" still

# Not signed in: the widget's button starts the app, which opens in front with the focus although
# the click gave the focus to the widget.
"$xdriver" click "$((wx + 160))" "$((wy + 12))"        # "Log in to Velmoro"
wait_window Velmoro
read -r app_id app_pid ax ay aw ah <<<"$(window Velmoro)"
[ "$app_pid" -gt 0 ] || fail "the app's window tells no process"
pids+=("$app_pid")
wait_in_front Velmoro "started by the widget"

# The terms and the login, in the app's window.
wait_pixel "$((ax + 160))" "$((ay + 100))" ffffff "the terms"
"$xdriver" still
"$xdriver" click "$((ax + 160))" "$((ay + 526))"       # "I agree"
"$xdriver" still
wait_pixel "$((ax + 160))" "$((ay + 238))" ffffff "the user name field"
"$xdriver" click "$((ax + 160))" "$((ay + 238))"
"$xdriver" type demo
"$xdriver" key Tab
"$xdriver" type demo
"$xdriver" click "$((ax + 160))" "$((ay + 356))"       # "Sign in"
for _ in $(seq 100); do [ "$(count "POST /token 200")" -gt 0 ] && break; sleep 0.1; done
[ "$(count "POST /token 200")" -gt 0 ] || fail "the service received no good login"
wait_pixel "$((ax + 300))" "$((ay + 100))" ffffff "the vehicle list"

# The widget turned to comes back signed in and offers the chooser; its button, clicked while the
# widget stands over the app, opens the app's chooser in front.
turn_to_widget
"$xdriver" still
lists=$(count "GET /vehicles 200")
"$xdriver" click "$((wx + 160))" "$((wy + 12))"        # "Choose a vehicle for the widget"
for _ in $(seq 100); do [ "$(count "GET /vehicles 200")" -gt "$lists" ] && break; sleep 0.1; done
[ "$(count "GET /vehicles 200")" -gt "$lists" ] || fail "the app's chooser did not load its list"
wait_in_front Velmoro "the chooser handed over"
"$xdriver" still
"$xdriver" click "$((ax + 160))" "$((ay + 100))"       # the chooser's first vehicle
for _ in $(seq 100); do grep -rqs WidgetVehicle "$work/data" && break; sleep 0.1; done
grep -rqs WidgetVehicle "$work/data" || fail "the chooser stored no widget vehicle"

# Turned to again, the widget shows the vehicle's gauges at its full height, clear of the app.
turn_to_widget
for _ in $(seq 100); do [ "$(window Glancer | cut -d' ' -f6)" = 250 ] && break; sleep 0.1; done
read -r _ _ wx wy ww wh <<<"$(window Glancer)"
[ "$wh" = 250 ] || fail "the widget did not grow to its full height"
read -r _ _ ax ay aw ah <<<"$(window Velmoro)"
if [ "$wx" -lt "$((ax + aw))" ] && [ "$ax" -lt "$((wx + ww))" ] && [ "$wy" -lt "$((ay + ah))" ] &&
    [ "$ay" -lt "$((wy + wh))" ]; then
    fail "the widget ($ww x $wh at $wx,$wy) covers the app ($aw x $ah at $ax,$ay)"
fi
wait_pixel "$((wx + 10))" "$((wy + 180))" 262626 "the widget's meter"
"$xdriver" still

# A tap on the gauges opens "velmorocom://home": the app answers NO and comes to the front.
"$xdriver" click "$((wx + 70))" "$((wy + 60))"         # the speedometer
wait_in_front Velmoro "the gauges handed over"

# Closed as a window manager closes it, the window goes and the app ends.
"$xwindows" close "$app_id" >/dev/null || fail "the app's window stayed after the close request"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then fail "the app did not end after its window closed"; fi
