#!/bin/sh
# Usage: private_mounts.sh COMMAND [ARG]...
# Runs the command in a mount namespace of its own, where nothing it mounts
# is seen outside, as root there through a user namespace (also for a user).
# Where the system allows none (a chroot, a container without user
# namespaces), says why, and exits 77, which ctest counts as skipped.
if ! why=$(unshare --map-root-user --mount true 2>&1); then
    echo "  skipped PrivateMounts: this system gives it no mount namespace of its own ($why)"
    exit 77
fi
exec unshare --map-root-user --mount --propagation private "$@"
