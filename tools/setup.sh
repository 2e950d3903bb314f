# Sourced by ./run, ./test and bench/run: installs the Debian packages that
# are missing (with sudo when not root) and configures and builds a tree.

need_packages() { # PACKAGE...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # sudo resets the environment: the variable goes through env. Another
    # apt-get at work (an unattended upgrade) is waited for.
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
    [ "$(id -u)" -ne 0 ] && apt=(sudo "${apt[@]}")
    "${apt[@]}" update
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}

build_packages=(g++ cmake make qt6-base-dev fonts-dejavu-core)

# Configures and builds one of CMakePresets.json's presets (release,
# sanitize, bench) in its own folder.
build_preset() { # PRESET [CMAKE_ARGS...]
    local preset=$1
    shift
    (cd "$root" && cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" --parallel "$(nproc)")
}

build_tree() { # DIR CMAKE_ARGS...
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}
