#!/usr/bin/env bash
# Velmoro in a real window under Xvfb, worked through the window system's events: the links of the
# terms and of the about page, clicked where they are painted, reach the desktop's opener (here one
# of the test's own, first on the PATH, that writes down what it was given); escape closes the
# slide-out menu and the vehicle chooser, and the log-out confirmation takes escape as Cancel and
# return as "Log out".
#   window_links_keys.sh VELMORO FLEET_SERVICE XDRIVER
set -euo pipefail
app="$1" service="$2" xdriver="$3"
fail() { echo "window links and keys: $*" >&2; tail -n 20 "$work"/*.log "$work/opened" >&2 || true; exit 1; }
source "$(dirname "$0")/window_session.sh"
mkdir -m 700 "$work/bin"

# The opener that the app starts for web and mail addresses.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
EOF
chmod 700 "$work/bin/xdg-open"
touch "$work/opened"

start_xvfb 320x568x24
start_service "$service"

PATH="$work/bin:$PATH" VELMORO_DATA_ROOT="$work/data" "$app" --device phone >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
"$xdriver" wait || fail "no window"

pixel_is_not() { ! pixel_is "$@"; }
wait_other_pixel() { wait_for 60 pixel_is_not "$1" "$2" "$3" || fail "pixel $1,$2 stays $3 ($4)"; }
# Waits until the opener was given the address, once.
wait_opened() {
    wait_for 60 grep -qxF "$1" "$work/opened" || fail "the opener was not given $1 once"
    [ "$(grep -cxF "$1" "$work/opened")" = 1 ] || fail "the opener was not given $1 once"
}
# Clicks the links of the page shown where they are painted (the first and the last line of
# links): the opener is given each address, and nothing else.
click_links() {
    local spots
    : >"$work/opened"
    mapfile -t spots < <("$xdriver" links 0a60c8)
    [ ${#spots[@]} -ge 2 ] || fail "$1 shows no two lines of links (${spots[*]:-none})"
    "$xdriver" click ${spots[0]}
    wait_opened "$2"
    "$xdriver" click ${spots[-1]}
    wait_opened "$3"
    [ "$(cat "$work/opened")" = "$(printf '%s\n%s' "$2" "$3")" ] || fail "the opener was given more than the links of $1"
}

# The terms, scrolled to their end by the wheel: the privacy notice and the support address.
wait_pixel 160 100 ffffff "the terms"
"$xdriver" still
"$xdriver" wheel 160 300 60
"$xdriver" still
click_links "the terms" https://velmoro.example/privacy mailto:support@velmoro.example

"$xdriver" click 160 526                      # "I agree": the terms stayed
"$xdriver" still
wait_pixel 160 100 abc2cc "the login screen"
sign_in 0 0
"$xdriver" still

# The menu button opens the menu over the status bar's right part; escape closes it.
bar="$("$xdriver" pixel 200 10)"
open_menu() {
    "$xdriver" click 22 42                    # the menu button
    wait_other_pixel 200 10 "$bar" "the menu did not open"
    "$xdriver" still
}
open_menu
"$xdriver" key Escape
wait_pixel 200 10 "$bar" "the menu closed by escape"
"$xdriver" still

# The about page from the menu: the support address and the web address.
open_menu
"$xdriver" click 80 130                       # "About"
wait_pixel 200 10 "$bar" "the about page in front"
"$xdriver" still
click_links "the about page" mailto:support@velmoro.example https://velmoro.example/

# The chooser, handed its URL as the widget would: escape is its Cancel, the about page shows again
# and no widget vehicle is stored. The rows below the bar tell the two apart.
page="$(below)"
VELMORO_DATA_ROOT="$work/data" "$app" --device phone velmorocom://vehicles >"$work/handover.log" 2>&1 ||
    fail "the URL was not handed over"
below_is_page() { [ "$(below)" = "$page" ]; }
below_is_not_page() { ! below_is_page; }
wait_for 60 below_is_not_page || fail "the chooser did not come up"
"$xdriver" still
"$xdriver" key Escape
wait_for 60 below_is_page || fail "escape did not close the chooser"
grep -rqs WidgetVehicle "$work/data" && fail "the chooser's escape stored a widget vehicle"

# The log-out confirmation over the menu: escape is Cancel, and the menu stays; escape closes the
# menu; then return is "Log out", and the login screen follows.
open_menu
menu="$("$xdriver" pixel 160 284)"
ask_log_out() {
    "$xdriver" click 80 174                   # "Log out"
    wait_other_pixel 160 284 "$menu" "no confirmation"
    "$xdriver" still
}
ask_log_out
"$xdriver" key Escape
wait_pixel 160 284 "$menu" "the confirmation cancelled by escape"
"$xdriver" still
"$xdriver" key Escape
wait_pixel 200 10 "$bar" "the menu closed by escape"
"$xdriver" still
open_menu
ask_log_out
"$xdriver" key Return
wait_pixel 160 238 ffffff "the login screen after return"
wait_pixel 160 100 abc2cc "the login screen after return"
wait_for 60 grep -q "POST /logout" "$work/service.log" || fail "the service was not told of one logout"
[ "$(grep -c "POST /logout" "$work/service.log")" = 1 ] || fail "the service was not told of one logout"
kill -0 "$app_pid" || fail "the app ended"
