#!/usr/bin/env bash
# Velmoro in a real window under Xvfb against the local fleet service: the terms are accepted, the
# demo login typed and the sign-in button clicked through the window's own events; the service
# receives the login and the vehicle list paints. A vehicle's page opens, its tabs follow a held
# drag, and Escape goes back to the list. Then Glancer opens its window at the top of the screen, and its button hands its URL
# to the running app, which opens its vehicle chooser; a vehicle chosen there shows in the widget
# once the focus is back in the widget's window.
#   window_flow.sh VELMORO FLEET_SERVICE XDRIVER GLANCER XWINDOWS
set -euo pipefail
app="$1" service="$2" xdriver="$3" widget="$4" xwindows="$5"
fail() { echo "window flow: $*" >&2; tail -n 20 "$work"/*.log >&2 || true; exit 1; }
source "$(dirname "$0")/window_session.sh"

# A screen of the phone's size: the window opens at its top left, one pixel per point.
start_xvfb 320x568x24

start_service "$service"

VELMORO_DATA_ROOT="$work/data" "$app" --device phone >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
"$xdriver" wait || fail "no window"

wait_pixel 160 100 ffffff "the terms"
"$xdriver" still
"$xdriver" click 160 526                      # "I agree"
# The terms slide down over the launch screen first: the login is there once the screen rests
# with its backdrop and its white user name field.
"$xdriver" still
wait_pixel 160 100 abc2cc "the login screen"
sign_in 0 0
kill -0 "$app_pid" || fail "the app ended"

# The vehicle page, and back by Escape: its tab bar comes and goes.
"$xdriver" still
"$xdriver" click 160 100                      # the first vehicle
wait_pixel 300 545 abc2cc "the vehicle page's tab bar"
"$xdriver" still
# A drag held halfway: the pages follow the pointer, the next tab shows at the right; let go
# slowly, the Info tab settles back.
"$xdriver" hold 250 300 130 300
[ "$("$xdriver" pixel 300 300)$("$xdriver" pixel 260 420)" != ffffffffffff ] ||
    fail "the pages did not follow the held drag"
sleep 0.2
"$xdriver" release
wait_pixel 300 300 ffffff "the Info tab settled back"
"$xdriver" still
"$xdriver" key Escape
wait_pixel 300 545 ffffff "the list again after Escape"

# The widget over the top of the app, on its dark backdrop; its button opens the app's list.
lists() { grep -c "GET /vehicles 200" "$work/service.log" || true; }
before=$(lists)
VELMORO_DATA_ROOT="$work/data" "$widget" --device phone >"$work/widget.log" 2>&1 &
pids+=($!)
wait_pixel 160 5 262626 "the widget's window"
"$xdriver" still
list_below="$(below)"
"$xdriver" click 160 12                       # "Choose a vehicle for the widget"
more_lists() { [ "$(lists)" -gt "$before" ]; }
wait_for 60 more_lists || fail "the widget's button did not bring the app to its list"
kill -0 "$app_pid" || fail "the app ended"

# A vehicle chosen in the app's chooser; the widget's window, one button high, still shows the
# app's chooser below it. When the focus comes back to the widget's window, the widget comes back on
# screen and shows the meter of that vehicle, 250 points high over the app.
# The chooser's rows, without the registrations of the list's, cover the list once it is up.
below_changed() { [ "$(below)" != "$list_below" ]; }
wait_for 60 below_changed || fail "the app's chooser did not come up"
"$xdriver" still
wait_pixel 10 180 ffffff "the app's chooser below the widget"
# The click that takes the focus from the widget's window to the app's works the app at once.
"$xdriver" click 160 100                      # the chooser's first vehicle
wait_for 60 grep -rqs WidgetVehicle "$work/data" || fail "the chooser stored no widget vehicle"
"$xdriver" still
[ "$("$xdriver" pixel 10 180)" != 262626 ] || fail "the widget showed its meter before it was turned to"
# The app's window came to the front over the whole screen with the hand-over; the user brings the
# widget's back on top, as a window manager's list of windows would.
"$xwindows" raise "$("$xwindows" list | awk '$7 == "Glancer" { print $1 }')"
"$xdriver" focus 160 12                       # back to the widget
wait_pixel 10 180 262626 "the widget's meter"
