# Shared by scripts/run, scripts/test and scripts/bench: the project root,
# and installing missing Debian packages (as root, or through sudo).
set -euo pipefail

SONABEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export SONABEL_ROOT
JOBS="${SONABEL_JOBS:-$(nproc)}"  # SONABEL_JOBS=N on a shared machine

# Packages every build needs, and those of the window. Each name is one that
# Debian 12 and Debian 13 both have: versionless, not a compiler's own.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config)
GUI_PACKAGES=(qt6-base-dev qt6-translations-l10n libgl-dev librsvg2-bin fontconfig fonts-ipafont-gothic
              fonts-noto-cjk fonts-noto-color-emoji)
PACKAGE_PACKAGES=(dpkg-dev file lintian appstream desktop-file-utils openbox x11-utils x11-xkb-utils xdotool xvfb xauth
                  dbus-daemon dbus-bin qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme xdg-desktop-portal
                  xdg-desktop-portal-gtk)
# Plasma 6's platform theme, for the same session on it; only releases from
# Debian 13 on have it.
KDE_PACKAGES=(plasma-integration kio6 breeze frameworkintegration6)
# qt6-wayland: what a start on Wayland without a compositor says.
TEST_PACKAGES=(googletest libgtest-dev clang libclang-rt-dev locales clang-format adwaita-qt6 qt6-wayland
               python3-pyatspi at-spi2-core dbus-x11 dbus-bin python3-regex python3-icu)  # the screen-reader session
BENCH_PACKAGES=(libbenchmark-dev)

# can_be_root: true when root, or when sudo runs without asking for a password.
can_be_root() {
    [ "$(id -u)" -eq 0 ] || { command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; }
}

# as_root COMMAND...: runs a command as root, through sudo when not root already.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt_get ARGS...: apt-get as root (see can_be_root). While another apt-get
# or dpkg holds the package lock (on a fresh machine, often the system's
# unattended upgrades), waits for it, up to SONABEL_APT_WAIT seconds (600
# unless set), and says so. Its messages are in English so that the lock's
# can be told apart.
apt_get() {
    local waited=0 limit="${SONABEL_APT_WAIT:-600}" errors status holder
    errors=$(mktemp)
    while true; do
        as_root env LC_ALL=C.UTF-8 LANGUAGE= DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors" \
            && status=0 || status=$?
        if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        if [ "$waited" -ge "$limit" ]; then
            cat "$errors" >&2
            rm -f "$errors"
            echo "Another apt-get or dpkg still held the package lock after $limit s; try again when it is done." >&2
            return 1
        fi
        holder=$(grep -m 1 -o "held by process.*" "$errors" || echo "held by another apt-get or dpkg")
        echo "Waiting for the package lock, $holder ($waited s of $limit s)" >&2
        sleep 10
        waited=$((waited + 10))
    done
}

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if ! can_be_root; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    apt_get update -qq
    apt_get install -y --no-install-recommends "${missing[@]}"
    # Fonts configured after fontconfig built its cache are not in it; without
    # a fresh system cache, each program would write one under the user's home.
    if command -v fc-cache >/dev/null; then as_root fc-cache -s; fi
}

# ensure_locale ko_KR.UTF-8: generates a UTF-8 locale the tests read in.
ensure_locale() {
    local name="$1" normalised="${1/.UTF-8/.utf8}"
    locale -a | grep -qx "$normalised" && return 0
    if can_be_root; then
        echo "Generating the locale $name"
        as_root localedef -i "${name%%.*}" -f UTF-8 "$name"
    else
        echo "The locale $name is missing; tests that need it are skipped." >&2
        echo "  sudo localedef -i ${name%%.*} -f UTF-8 $name adds it." >&2
    fi
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$SONABEL_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}
