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
fail() {
    echo "window front: $*" >&2
    "$xwindows" list >&2 || true
    tail -n 20 "$work"/*.log >&2 || true
    exit 1
}
source "$(dirname "$0")/window_session.sh"

# Room for the phone's app and widget side by side, not one above the other.
start_xvfb 1024x768x24
start_service "$service"
export VELMORO_DATA_ROOT="$work/data"

# "ID PID X Y WIDTH HEIGHT" of the window with the title; empty while there is none.
window() { "$xwindows" list | awk -v t="$1" '$7 == t { print $1, $2, $3, $4, $5, $6 }'; }
has_window() { [ -n "$(window "$1")" ]; }
wait_window() { wait_for 60 has_window "$1" || fail "no window \"$1\""; }
# Whether the window with the title is the topmost one and holds the keyboard focus.
in_front() {
    local id
    id="$(window "$1" | cut -d' ' -f1)"
    [ -n "$id" ] && [ "$("$xwindows" list | tail -n 1 | cut -d' ' -f1)" = "$id" ] &&
        [ "$("$xwindows" focus)" = "$id" ]
}
wait_in_front() { wait_for 60 in_front "$1" || fail "$2: the window \"$1\" is not on top with the focus"; }
# The widget's window on top with the focus, as the user turns to it.
turn_to_widget() {
    "$xwindows" raise "$(window Glancer | cut -d' ' -f1)"
    "$xdriver" focus "$((wx + 160))" "$((wy + 12))"
    wait_in_front Glancer "turned to the widget"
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
sign_in "$ax" "$ay"

# The widget turned to comes back signed in and offers the chooser; its button, clicked while the
# widget stands over the app, opens the app's chooser in front.
turn_to_widget
"$xdriver" still
lists=$(count "GET /vehicles 200")
"$xdriver" click "$((wx + 160))" "$((wy + 12))"        # "Choose a vehicle for the widget"
more_lists() { [ "$(count "GET /vehicles 200")" -gt "$lists" ]; }
wait_for 60 more_lists || fail "the app's chooser did not load its list"
wait_in_front Velmoro "the chooser handed over"
"$xdriver" still
"$xdriver" click "$((ax + 160))" "$((ay + 100))"       # the chooser's first vehicle
wait_for 60 grep -rqs WidgetVehicle "$work/data" || fail "the chooser stored no widget vehicle"

# Turned to again, the widget shows the vehicle's gauges at its full height, clear of the app.
turn_to_widget
widget_grown() { [ "$(window Glancer | cut -d' ' -f6)" = 250 ]; }
wait_for 60 widget_grown || fail "the widget did not grow to its full height"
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
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 60 app_ended || fail "the app did not end after its window closed"
