#!/bin/sh
# Runs a command with a private D-Bus session bus and an unlocked gnome-keyring daemon (Secret
# Service only), HOME and XDG folders under a temporary folder, and no proxy variables.
#   tests/vision/with-keyring.sh build-keys/tests/vision/vision_secret_service_key_store_test
set -eu

if [ -z "${QUORVELLA_KEYRING_INNER:-}" ]; then
  root=$(mktemp -d /tmp/quorvella-keyring-XXXXXX)
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/runtime"
  chmod 700 "$root/runtime"
  export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
  export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
  export QUORVELLA_KEYRING_INNER=1
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

# A non-empty password: an empty one makes the daemon prompt for one.
eval "$(printf 'quorvella-test' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
exec "$@"
