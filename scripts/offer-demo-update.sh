#!/usr/bin/env bash
# Makes the embedded back office offer a harmless demo update to the cashier in the given
# program folder (default: build/bin). The installer (scripts/demo-update/setup.run) only
# records that it ran and starts the program again. Usage:
#   scripts/offer-demo-update.sh [program folder] [2 = optional | 3 = forced]
#   scripts/offer-demo-update.sh --withdraw [program folder]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--withdraw" ]; then
  bin=$(cd "${2:-build/bin}" && pwd)
  sqlite3 "$bin/backoffice.db" "UPDATE office_setting SET value='0' WHERE key='AppState';"
  echo "update offer withdrawn"
  exit 0
fi
bin=$(cd "${1:-build/bin}" && pwd)
state=${2:-2}
db="$bin/backoffice.db"
[ -f "$db" ] || { echo "no $db yet: start the program once first"; exit 1; }
mkdir -p "$bin/demo-update"
cp scripts/demo-update/setup.run "$bin/demo-update/setup.run"
sum=$(sha256sum "$bin/demo-update/setup.run" | cut -d' ' -f1)
sqlite3 "$db" <<SQL
INSERT OR REPLACE INTO office_setting(key, value) VALUES ('AppState', '$state');
INSERT OR REPLACE INTO office_setting(key, value) VALUES ('AppDes', '发现新版本 demo-1（演示更新），是否现在更新？');
INSERT OR REPLACE INTO office_setting(key, value) VALUES ('AppVers', 'demo-1');
INSERT OR REPLACE INTO office_setting(key, value) VALUES ('AppUrl', 'file://$bin/demo-update/setup.run');
INSERT OR REPLACE INTO office_setting(key, value) VALUES ('AppSha256', '$sum');
SQL
echo "offering demo update demo-1 (AppState $state, sha256 $sum)"
