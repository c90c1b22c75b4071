#!/bin/sh
# The service unit as systemd reads it, pointed at the server just built: no unknown key, no
# bad value. Skipped (77) where systemd's tools are not installed.
set -eu
unit="$1"
server="$2"
command -v systemd-analyze >/dev/null 2>&1 || { echo "no systemd-analyze: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sed "s|/opt/backoffice/backoffice-server|$server|" "$unit" > "$dir/backoffice-server.service"
for key in 'User=backoffice' 'Restart=on-failure' 'StateDirectory=backoffice' 'LogsDirectory=backoffice' \
           'NoNewPrivileges=yes' 'ProtectSystem=strict'; do
  grep -q "^$key" "$dir/backoffice-server.service" || { echo "the unit lacks $key"; exit 1; }
done
out=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$dir/backoffice-server.service" 2>&1) || { echo "$out"; exit 1; }
if [ -n "$out" ]; then echo "$out"; exit 1; fi
echo "the unit reads clean"
