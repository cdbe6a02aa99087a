# Shared by the scripts (sourced, not run): installing Debian packages as
# root, and running programs headless with the test environment.

# Whether the named Debian packages are all installed (a name may give the
# architecture: wine32:i386): one dpkg-query for them all, as each takes a
# tenth of a second.
installed() {
    dpkg-query -W -f='${Status} ${Package} ${binary:Package} ${Package}:${Architecture}\n' \
        "$@" 2>/dev/null | awk -v names="$*" '
        /^install ok installed / { for (i = 4; i <= NF; i++) present[$i] = 1 }
        END { n = split(names, name, " "); for (i = 1; i <= n; i++) if (!(name[i] in present)) exit 1 }'
}

# Whether this script may act as root: it is root, or sudo works for it
# (without a password, or with one typed at this terminal).
can_be_root() {
    [[ $(id -u) -eq 0 ]] && return 0
    command -v sudo >/dev/null || return 1
    sudo -n true 2>/dev/null || { [[ -t 0 ]] && sudo -v; }
}

# Runs a command as root; call can_be_root first.
as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# apt-get, as root, not asking questions; env passes the setting through
# sudo, which would drop it. Another apt (an unattended upgrade, a second
# script) may hold the lock for a while.
apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# Installs the named Debian packages that are missing; without a way to act
# as root, says what root should run, and fails.
apt_install() {
    local missing=() p
    installed "$@" && return 0
    for p; do installed "$p" || missing+=("$p"); done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    # What and why first: sudo may ask for a password next.
    echo "Quillmere's build and tests need ${#missing[@]} Debian packages that are missing:"
    echo "    ${missing[*]}"
    if [[ $(id -u) -ne 0 ]] && command -v sudo >/dev/null && ! sudo -n true 2>/dev/null &&
        [[ -t 0 ]]; then
        echo "Installing them (apt-get) needs root: sudo asks for your password."
    fi
    if ! can_be_root; then
        local why="there is no sudo here"
        if command -v sudo >/dev/null; then
            why="sudo has no terminal here to ask for a password at"
            [[ -t 0 ]] && why="sudo did not let this user act as root"
        fi
        echo "Installing them needs root, and $why. As root, run:" >&2
        # A minimal system's package lists may be empty: update them first.
        echo "    apt-get update && apt-get install ${missing[*]}" >&2
        echo "then run this again." >&2
        exit 1
    fi
    echo "Installing them, a few minutes on a fresh machine."
    apt_get update -q
    apt_get install -y -q --no-install-recommends "${missing[@]}"
    echo "Installed."
}

# Makes apt offer Debian's source packages: deb-src entries made from the
# binary ones, in whichever format this system keeps them.
ensure_deb_src() { # A SOURCE PACKAGE
    apt-get source --print-uris "$1" >/dev/null 2>&1 && return 0
    can_be_root || { echo "Adding Debian's source packages to apt needs root." >&2 && exit 1; }
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            as_root tee /etc/apt/sources.list.d/quillmere-src.sources >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            as_root tee /etc/apt/sources.list.d/quillmere-src.list >/dev/null
    fi
    apt_get update -qq
}

# The folder outside the repository that keeps, between runs, what takes
# long to make or fetch.
cache_folder() {
    echo "${QUILLMERE_CACHE:-$HOME/.cache/quillmere}"
}

# Builds into the cache folder DIR once: unless a build there completed, runs
# the command (a function of the caller's) in the fresh scratch folder SCRATCH,
# removed afterwards, then marks DIR complete and says how long it took. A
# build cut short starts afresh the next time; a second run of the same build
# (another checkout's tests) waits for the first and takes its result.
build_once() { # DIR SCRATCH MESSAGE COMMAND...
    local dir=$1 scratch=$2 message=$3 start=$SECONDS
    shift 3
    [[ -f $dir/.complete ]] && return 0
    mkdir -p "$(dirname "$dir")"
    (
        flock 9
        [[ -f $dir/.complete ]] && exit 0
        rm -rf "$scratch" "$dir"
        mkdir -p "$scratch" "$dir"
        echo "$message" >&2
        (cd "$scratch" && "$@")
        rm -rf "$scratch"
        touch "$dir/.complete"
        echo "Built in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s" >&2
    ) 9>"$dir.lock"
}

# Real catalogs, as translators have them: coreutils' po/ from Debian's
# source package, fetched once into the cache.
real_catalogs() {
    local cache version dir work
    cache=$(cache_folder)
    ensure_deb_src coreutils
    version=$(apt-get source --print-uris coreutils 2>/dev/null | sed -n "s/.*coreutils_\([^_]*\)\.dsc.*/\1/p")
    dir=$cache/coreutils-po-$version
    if [[ ! -f $dir/.complete ]]; then
        work=$(mktemp -d)
        (cd "$work" && apt-get source -qq --download-only "coreutils=$version" >/dev/null 2>&1 &&
            tar xJf coreutils_*.orig.tar.xz --wildcards '*/po/*.po' '*/po/coreutils.pot')
        rm -rf "$dir"
        mkdir -p "$cache" # on a fresh machine, nothing has made it yet
        mv "$work"/coreutils-*/po "$dir"
        rm -rf "$work"
        touch "$dir/.complete"
    fi
    echo "$dir"
}

# Whether this machine runs 32-bit x86 programs at all (some kernels are
# built without): a 93-byte i386 program that only exits, run once.
runs_32bit() {
    local probe status
    probe=$(mktemp) || return 1
    printf '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
    chmod +x "$probe"
    "$probe" 2>/dev/null
    status=$?
    rm -f "$probe"
    return $status
}

# Whether this machine runs 32-bit Windows programs: wine32, installed where it
# may be (failing that only means no 32-bit tests), but only where the machine
# runs 32-bit programs at all; elsewhere installing it would only cost time
# (and upgrade the C library to match another architecture's).
runs_wine32() {
    runs_32bit || return 1
    if ! installed wine32:i386 && can_be_root; then
        echo "Installing: wine32:i386" >&2
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            as_root dpkg --add-architecture i386
            apt_get update -qq
        fi
        apt_get install -y -qq --no-install-recommends wine32:i386 >/dev/null ||
            echo "wine32 could not be installed" >&2
    fi
    /usr/lib/wine/wine --version >/dev/null 2>&1
}

# Runs a command on a display of its own, with the test environment: no
# accessibility bus, the toolkit's settings in memory.
headless() {
    NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

# Makes $WINEPREFIX, a fresh folder, a Wine prefix for the loader given:
# booted, and set to Windows 10, which Quillmere's users have and which reads
# the UTF-8 code page from a program's manifest (Wine's own default is Windows
# 7); then any further registry values, each as KEY NAME DATA.
boot_wine_prefix() { # LOADER [KEY NAME DATA]...
    local loader=$1
    shift
    "$loader" wineboot -i >/dev/null 2>&1 || return 1
    set -- 'HKCU\Software\Wine' Version win10 "$@"
    while (($# >= 3)); do
        "$loader" reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1 || return 1
        shift 3
    done
}

# Runs a Windows program with the loader given in $WINEPREFIX, a fresh Wine
# prefix booted first (boot_wine_prefix, with the registry values given before
# "--"), and ends the prefix's Wine server after it; the program's exit status.
# On a display: headless bash -c 'source script/lib.sh && in_fresh_wine_prefix
# "$@"' bash LOADER ...
in_fresh_wine_prefix() { # LOADER [KEY NAME DATA]... -- PROGRAM [ARG]...
    local loader=$1 settings=() status=0
    shift
    while [[ $1 != -- ]]; do
        settings+=("$1")
        shift
    done
    shift
    boot_wine_prefix "$loader" "${settings[@]}" || return 1
    "$loader" "$@" || status=$?
    wineserver -k
    return $status
}
