#!/usr/bin/env bash
# Runs a test program of the office with its books on PostgreSQL: each office it opens gets a
# fresh database of the cluster BO_TEST_POSTGRES names (scripts/test.sh starts a private one,
# scripts/pg.sh). Exits 77 (ctest: skipped) only when no cluster is named.
set -uo pipefail
if [ -z "${BO_TEST_POSTGRES:-}" ]; then
  echo "SKIP: BO_TEST_POSTGRES names no PostgreSQL cluster (scripts/test.sh starts one: scripts/pg.sh)"
  exit 77
fi
BO_TEST_ENGINE=postgresql exec "$@"
