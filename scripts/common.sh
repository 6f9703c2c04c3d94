# Shared by scripts/run, scripts/test and scripts/bench: the project root,
# and installing missing Debian packages.
set -euo pipefail

SONABEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export SONABEL_ROOT
JOBS="$(nproc)"

# Packages every build needs, and those of the window.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config)
GUI_PACKAGES=(qt6-base-dev qt6-translations-l10n libgl-dev librsvg2-bin fonts-ipafont-gothic fonts-noto-cjk
              fonts-noto-color-emoji)
PACKAGE_PACKAGES=(dpkg-dev file lintian appstream desktop-file-utils openbox x11-utils x11-xkb-utils xdotool xvfb xauth)
TEST_PACKAGES=(googletest libgtest-dev clang libclang-rt-14-dev locales adwaita-qt6)
BENCH_PACKAGES=(libbenchmark-dev)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local install=(apt-get install -y --no-install-recommends "${missing[@]}")
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${install[@]}"
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        sudo apt-get update -qq
        sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo ${install[*]}" >&2
        exit 1
    fi
}

# ensure_locale ko_KR.UTF-8: generates a UTF-8 locale the tests read in.
ensure_locale() {
    local name="$1" normalised="${1/.UTF-8/.utf8}"
    locale -a | grep -qx "$normalised" && return 0
    if [ "$(id -u)" -eq 0 ]; then
        localedef -i "${name%%.*}" -f UTF-8 "$name"
    else
        echo "The locale $name is missing; tests that need it are skipped." >&2
    fi
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$SONABEL_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}
