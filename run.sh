#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in data/.
source "$(dirname "$0")/scripts/common.sh"
install_packages "${PACKAGES_BUILD[@]}"
build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVAR_TESTS=OFF
cd "$ROOT/data"
exec "$ROOT/build/kestovar"
