#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it: the dependencies that
# dpkg-shlibdeps found, the files it holds and its name and version.
# Usage: deb_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=${1:?usage: deb_test.sh CPACK BUILD_DIR VERSION}
build=${2:?usage: deb_test.sh CPACK BUILD_DIR VERSION}
version=${3:?usage: deb_test.sh CPACK BUILD_DIR VERSION}
id=io.github.gestavo.Gestavo

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one package, found: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(dpkg-deb -f "$deb" Package)" = gestavo ] || fail "package name '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version '$(dpkg-deb -f "$deb" Version)'"

# The libraries the program links, each with a version from its symbols
# file; a package without them would install and then not start.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
  grep -qF ", $lib (>= " <<<", $depends" || fail "Depends lacks $lib: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/gestavo \
  ./usr/share/applications/$id.desktop \
  ./usr/share/metainfo/$id.metainfo.xml \
  ./usr/share/icons/hicolor/32x32/apps/$id.png \
  ./usr/share/icons/hicolor/48x48/apps/$id.png \
  ./usr/share/icons/hicolor/scalable/apps/$id.svg; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

if ((failures)); then
  dpkg-deb -I "$deb"
  echo "$contents"
  exit 1
fi
echo "package $(basename "$deb"): Depends: $depends"
