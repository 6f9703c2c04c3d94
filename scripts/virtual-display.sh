# Sourced by the scripts that start a desktop session of their own.
#
# end_session FOLDER: ends the session made in FOLDER, then removes it.
#
# start_xvfb FOLDER [Xvfb options...]: starts a virtual X server, its
# messages in FOLDER/xvfb.log, and sets XVFB_PID (as soon as it runs, for the
# caller's clean-up) and DISPLAY (once it accepts connections). Without
# SONABEL_DISPLAY the server takes the first free display itself. With
# SONABEL_DISPLAY=N, or a range N-M (for a machine whose displays are shared
# out), it takes the first one there that no server holds, trying the next
# when another server took it first. On failure it returns 1 with the reason
# in XVFB_FAILURE.

# display_in_use N: a lock file, a named socket or an abstract socket of
# display N, even from a server in another root or one that died.
display_in_use() {
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] ||
        grep -qE " @?/tmp/\.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# try_xvfb FOLDER DISPLAY-OR-EMPTY [Xvfb options...]: 1 when the server
# ended at start (another may have taken the display), 2 when it hung.
try_xvfb() {
    local folder="$1" display="$2" deadline=$((SECONDS + 10))
    shift 2
    # Xvfb writes the display's number once it accepts connections. With
    # -noreset it does not start over each time its last client leaves, as
    # the short-lived ones that wait for a window manager or a window do,
    # which would leave a client connecting meanwhile without its display.
    Xvfb $display -displayfd 3 -noreset "$@" 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    XVFB_PID=$!
    until [ "$(tail -c 1 "$folder/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ]; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null; then
            wait "$XVFB_PID" 2>/dev/null || true
            XVFB_PID=
            XVFB_FAILURE="Xvfb ${display:+on $display }ended at start: $(grep -v '^$' "$folder/xvfb.log" | tail -n 3)"
            return 1
        fi
        if ((SECONDS >= deadline)); then
            kill "$XVFB_PID" 2>/dev/null || true
            wait "$XVFB_PID" 2>/dev/null || true
            XVFB_PID=
            XVFB_FAILURE="Xvfb ${display:+on $display }did not accept connections within 10 s"
            return 2
        fi
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$folder/display")"
    export DISPLAY
}

start_xvfb() {
    local folder="$1" range="${SONABEL_DISPLAY:-}" first last number
    shift
    XVFB_PID= XVFB_FAILURE=
    [ -n "$range" ] || {
        try_xvfb "$folder" "" "$@"
        return
    }
    first="${range%-*}" last="${range#*-}"
    if ! [[ "$first" =~ ^[0-9]+$ && "$last" =~ ^[0-9]+$ ]] || ((first > last)); then
        XVFB_FAILURE="SONABEL_DISPLAY=$range is neither a display number nor a range N-M"
        return 1
    fi
    for ((number = first; number <= last; number++)); do
        display_in_use "$number" && continue
        try_xvfb "$folder" ":$number" "$@" && return 0
        [ $? -eq 1 ] || return 1
    done
    XVFB_FAILURE="${XVFB_FAILURE:-every display of $range is in use}"
    return 1
}

# session_processes FOLDER: the processes whose environment names FOLDER, as
# that of every process of a session made there does, whatever its bus
# started for it included. Searched with an empty environment of its own,
# so that the search does not find itself.
session_processes() {
    env -i grep -l -s -z -F -e "$1/" /proc/[0-9]*/environ | env -i sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p'
}

# mounts_under FOLDER: the mount points under FOLDER, the deepest first.
mounts_under() {
    local folder target
    folder=$(realpath -m "$1")
    # The fifth field; mountinfo writes a space and the like as \040.
    while read -r _ _ _ _ target _; do
        target=$(printf '%b' "$target")
        [[ "$target" != "$folder"/* ]] || echo "$target"
    done </proc/self/mountinfo | sort -r
}

# unmount_under FOLDER: detaches what is mounted under FOLDER, such as the
# document portal's file system in a runtime folder, which stays behind as a
# dead mount that no one can remove when its service ends without undoing
# it. Root detaches it; a user, whose only mounts are FUSE ones, through
# fusermount. 1 when one stays.
unmount_under() {
    local target status=0
    while IFS= read -r target; do
        if [ "$(id -u)" -eq 0 ]; then
            umount -l "$target"
        else
            fusermount3 -u -z "$target" 2>/dev/null || fusermount -u -z "$target"
        fi || status=1
    done < <(mounts_under "$1")
    return "$status"
}

# A process of the session still running after the folder is removed could
# make it again, as a service writing its state on the way out does. So they
# are ended first (asked, then killed after 10 s), then what they left
# mounted in it is detached, and the folder removed. 1 when it stays.
end_session() {
    local folder="$1" pids pid asked=" " tries
    for ((tries = 100; tries > 0; tries--)); do
        pids=$(session_processes "$folder")
        [ -n "$pids" ] || break
        # Each is asked once: asked again, one on its way out may stop short.
        for pid in $pids; do
            [[ "$asked" == *" $pid "* ]] || { kill "$pid" 2>/dev/null || true; asked+="$pid "; }
        done
        sleep 0.1
    done
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    for ((tries = 100; tries > 0; tries--)); do
        unmount_under "$folder" 2>/dev/null || true
        rm -rf --one-file-system "$folder" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
