#!/usr/bin/env bash
# Sets up the machine, builds, and renders the default clip through the
# headless host: every load at its default, every output checked against
# its input.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
exec build/bin/fxhost render "$@"
