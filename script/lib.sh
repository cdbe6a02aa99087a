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

# How this script may act as root, asked of sudo without a password (-n):
# "root" (it is root, or sudo lets it be without one), "password" (sudo asks
# for this user's password first), or why it may not. sudo -v says whether
# this user may use sudo at all: sudo -n -l, like sudo -n true, says only
# that a password is required, also to a user sudo then refuses outright.
root_access() {
    local said
    [[ $(id -u) -eq 0 ]] && { echo root && return; }
    command -v sudo >/dev/null || { echo "there is no sudo here" && return; }
    sudo -n true 2>/dev/null && { echo root && return; }
    # A user allowed some commands without a password passes -v, and is
    # asked for it by the ones run here.
    said=$(sudo -n -v 2>&1) && { echo password && return; }
    case $said in
    *"password is required"*) echo password ;;
    *) echo "sudo does not let this user act as root (\"$said\")" ;;
    esac
}

# Whether this script may act as root: it is root, or sudo works for it
# (without a password, or with one typed at this terminal).
can_be_root() {
    case $(root_access) in
    root) return 0 ;;
    password) [[ -t 0 ]] && sudo -v ;;
    *) return 1 ;;
    esac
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
    local missing=() p access
    installed "$@" && return 0
    for p; do installed "$p" || missing+=("$p"); done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    # What and why first: sudo may ask for a password next.
    echo "Quillmere's build and tests need ${#missing[@]} Debian packages that are missing:"
    echo "    ${missing[*]}"
    access=$(root_access)
    if [[ $access == password && -t 0 ]]; then
        echo "Installing them (apt-get) needs root: sudo asks for your password."
        access="sudo did not let this user act as root"
        sudo -v && access=root
    elif [[ $access == password ]]; then
        access="sudo needs this user's password, with no terminal here to type it at"
    fi
    if [[ $access != root ]]; then
        echo "Installing them needs root, and $access. As root, run:" >&2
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

# Writes into DIR an apt configuration of its own, and prints its file, for
# APT_CONFIG: the system's entries for Debian's archive, of the types given
# (deb, deb-src), with package lists and caches in DIR. apt-get fetches
# packages and source packages with it as any user, without root, and
# /etc/apt stays as it is. The lists are fetched the first time.
private_apt() { # DIR TYPE...
    local dir=$1 config=$1/apt.conf
    shift
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache"
    (
        flock 9
        if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
            sed "s/^Types:.*/Types: $*/" /etc/apt/sources.list.d/debian.sources \
                >"$dir/sources.list.d/debian.sources"
        else
            for type; do sed -n "s/^deb /$type /p" /etc/apt/sources.list; done \
                >"$dir/sources.list.d/debian.list"
        fi
        printf '%s\n' "Dir::Etc::SourceList \"$dir/sources.list.d/none\";" \
            "Dir::Etc::SourceParts \"$dir/sources.list.d\";" \
            "Dir::State::Lists \"$dir/lists\";" "Dir::Cache \"$dir/cache\";" >"$config"
        # apt run as root downloads as its user _apt, who cannot reach root's
        # home: it would download as root anyway, after a warning.
        [[ $(id -u) -ne 0 ]] || echo 'APT::Sandbox::User "root";' >>"$config"
        if ! compgen -G "$dir/lists/*_InRelease" >/dev/null; then
            APT_CONFIG=$config apt-get update -qq >/dev/null || exit 1
        fi
    ) 9>"$dir/lock" || return 1
    echo "$config"
}

# Makes apt-get, in this shell from here on, offer Debian's source packages
# through a configuration of its own in the cache (private_apt): its lists
# fetched again when they lack the package.
ensure_deb_src() { # A SOURCE PACKAGE
    local dir
    dir=$(cache_folder)/apt
    APT_CONFIG=$(private_apt "$dir" deb-src) || exit 1
    export APT_CONFIG
    apt-get source --print-uris "$1" >/dev/null 2>&1 && return 0
    (flock 9 && apt-get update -qq >/dev/null) 9>"$dir/lock"
    apt-get source --print-uris "$1" >/dev/null ||
        { echo "Debian's archive offers no source package $1." >&2 && exit 1; }
}

# The folder outside the repository that keeps, between runs and checkouts,
# the Windows toolchain, which takes long to make, and the sources it is made
# of: wxMSW and msgmerge.exe, Debian's source packages they come from, and the
# package lists apt fetches those with.
cache_folder() {
    echo "${QUILLMERE_CACHE:-$HOME/.cache/quillmere}"
}

# Builds into the folder DIR once: unless a build there completed, runs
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

# Real catalogs, as translators made them (make_real_catalogs), made once
# into DIR, a folder of the build's; prints DIR.
real_catalogs() { # DIR
    build_once "$1" "$1.tmp" "Making real catalogs (coreutils' translations) in $1" \
        make_real_catalogs "$1"
    echo "$1"
}

# coreutils' translations in every language Debian ships, each turned back
# into LANGUAGE.po by msgunfmt, and coreutils.pot, the template of all their
# messages. From the installed package's .mo files where they are as the
# package has them; where the system left them out (minimal images do), from
# the package itself, fetched as any user (private_apt).
make_real_catalogs() { # DIR
    local out=$1 from=/ sums config mo lang po
    sums=$(dpkg-query --control-path coreutils md5sums)
    if ! (cd / && grep 'LC_MESSAGES/coreutils\.mo$' "$sums" | md5sum --check --quiet --strict) \
        >/dev/null 2>&1; then
        config=$(private_apt "$PWD/apt" deb) || return 1
        APT_CONFIG=$config apt-get download -qq coreutils >/dev/null || return 1
        dpkg-deb -x coreutils_*.deb package
        from=$PWD/package
    fi
    for mo in "$from"/usr/share/locale/*/LC_MESSAGES/coreutils.mo; do
        lang=${mo#"$from"/usr/share/locale/}
        without_escape_warnings msgunfmt -o "$out/${lang%%/*}.po" "$mo"
    done
    # Every message once, its translations emptied (marked fuzzy, then
    # unmarked with --empty, which empties the header too), under a
    # template's header from xgettext: in UTF-8, as coreutils' own template.
    msgcat --use-first --to-code=UTF-8 "$out"/*.po | msgattrib --set-fuzzy |
        msgattrib --clear-fuzzy --empty |
        xgettext -L PO -o - - 2> >(grep -v -e 'Charset missing' -e "user's charset" >&2) |
        sed 's/charset=CHARSET/charset=UTF-8/' >"$out/coreutils.pot"
    # Then each catalog as its translators keep it: with the template's
    # messages they have not translated, empty.
    for po in "$out"/*.po; do
        without_escape_warnings msgmerge -q -U --backup=off --no-fuzzy-matching "$po" \
            "$out/coreutils.pot"
    done
}

# Runs a gettext tool without its warnings about the \a and \v that
# coreutils' own messages hold.
without_escape_warnings() {
    "$@" 2> >(grep -v 'escape sequence$' >&2)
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
