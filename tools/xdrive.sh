# Sourced by the end-to-end test, the screenshot tool and bench/run: a private
# Xvfb, and finding and clicking Kestrith's windows at the places the design
# tables give (through the designpoint tool, in $designpoint).

# Starts Xvfb on a free display, exports DISPLAY and waits until it answers.
# Extra arguments go to Xvfb. The caller kills $xvfb when done.
start_xvfb() {
    # Xvfb picks a free display itself and writes its number to fd 3: tests
    # that start theirs at the same moment never share one.
    local number display=
    number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$number" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 200); do
        display=$(head -n 1 "$number")
        [ -n "$display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$number"
    if [ -z "$display" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$display"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
    echo "Xvfb did not answer on $DISPLAY" >&2
    return 1
}

# The visible window with exactly this title, other than NOT_ID: the menu and
# the editors share a caption, so a switch is only seen once the window that
# was left is gone.
window() { # TITLE [NOT_ID]: waits up to 30 s (a first start on a fresh machine builds its font cache)
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${2:-none}" | head -n 1) || true
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

click() { # WINDOW FORM CONTROL: clicks the middle of the control
    local x y
    read -r x y _ < <("$designpoint" "$2" "$3")
    xdotool mousemove --window "$1" "$x" "$y" click 1
    sleep 0.3
}
