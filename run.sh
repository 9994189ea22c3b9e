#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in build/data, its
# working directory (the generated art, the fonts and the score files).
source "$(dirname "$0")/scripts/common.sh"
install_packages "${PACKAGES_BUILD[@]}"
build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVAR_TESTS=OFF
cd "$ROOT/build/data"
exec "$ROOT/build/kestovar"
