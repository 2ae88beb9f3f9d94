#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package that scripts/package.sh built: its name and
# version, the dependencies that dpkg-shlibdeps found and the fonts, the
# files it holds and their modes, its changelog, copyright file and manual
# page.
# Usage: deb_test.sh PATH_FILE VERSION SOURCE_DIR
set -euo pipefail
path_file=${1:?usage: deb_test.sh PATH_FILE VERSION SOURCE_DIR}
version=${2:?usage: deb_test.sh PATH_FILE VERSION SOURCE_DIR}
source_dir=${3:?usage: deb_test.sh PATH_FILE VERSION SOURCE_DIR}
deb=$(cat "$path_file")
id=io.github.gestavo.Gestavo
doc=usr/share/doc/gestavo

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(dpkg-deb -f "$deb" Package)" = gestavo ] || fail "package name '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version '$(dpkg-deb -f "$deb" Version)'"
# A maintainer that can be written to.
grep -qE '^.+ <[^@ ]+@[^@ ]+\.[a-z]+>$' <<<"$(dpkg-deb -f "$deb" Maintainer)" ||
  fail "the maintainer has no e-mail address: '$(dpkg-deb -f "$deb" Maintainer)'"

# The libraries the program links, each with a version from its symbols
# file (a package without them would install and then not start), and the
# metric-compatible faces of the fonts the window names.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
  grep -qF ", $lib (>= " <<<", $depends" || fail "Depends lacks $lib: $depends"
done
grep -qE '(^|, )fonts-liberation(,|$)' <<<"$depends" || fail "Depends lacks fonts-liberation: $depends"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(./usr/bin/gestavo
  ./usr/share/applications/$id.desktop
  ./usr/share/metainfo/$id.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/$id.svg
  ./usr/share/man/man1/gestavo.1.gz
  ./$doc/copyright ./$doc/changelog.gz)
for size in 16 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

# Every member has the modes and owner that Debian's policy asks for,
# whatever the umask of the one who built the package: root's, folders
# and the program 0755, every other file 0644 (a folder 0700 would hide
# the desktop entry and the metainfo from every user but root); and the
# package's own parts (its ar members, the control files) 0644.
# Prints MODE NAME for each member whose mode or owner is not right.
wrong_modes() {
  local mode owner name want
  while read -r mode owner _ _ _ name; do
    case $mode in
      d*) want=drwxr-xr-x ;;
      *) case $name in ./usr/bin/*) want=-rwxr-xr-x ;; *) want=-rw-r--r-- ;; esac ;;
    esac
    [ "$mode" = "$want" ] && [ "$owner" = root/root ] || echo "$mode $owner $name (not $want root/root)"
  done
}
bad=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | wrong_modes)
[ -z "$bad" ] || fail "members of the package with the wrong mode or owner:"$'\n'"$bad"
bad=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - | wrong_modes)
[ -z "$bad" ] || fail "control files with the wrong mode or owner:"$'\n'"$bad"
bad=$(ar tv "$deb" | awk '$1 != "rw-r--r--" || $2 != "0/0" {print $1, $2, $NF}')
[ -z "$bad" ] || fail "parts of the package that are not 0644 and root's:"$'\n'"$bad"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# Compressed as policy asks: gzip's maximum level, and no name or time
# stored (byte 3 is the flags, bytes 4 to 7 the time), so the bytes do not
# depend on when the package was built.
for file in usr/share/man/man1/gestavo.1.gz $doc/changelog.gz; do
  [ -f "$root/$file" ] || continue
  file "$root/$file" | grep -q 'max compression' || fail "$file is not compressed with gzip -9"
  read -r -a head < <(od -An -tu1 -N8 "$root/$file")
  ((head[3] == 0 && head[4] == 0 && head[5] == 0 && head[6] == 0 && head[7] == 0)) ||
    fail "$file stores a name or a time in its gzip header"
done

# The changelog's latest entry is this version, and the source's own
# changelog is the one installed.
if [ -f "$root/$doc/changelog.gz" ]; then
  changelog_version=$(zcat "$root/$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
  [ "$changelog_version" = "$version" ] || fail "the changelog's latest version is '$changelog_version', not $version"
  zcat "$root/$doc/changelog.gz" | cmp -s - "$source_dir/debian/changelog" ||
    fail "the installed changelog is not debian/changelog"
fi

# A machine-readable copyright file, whose licence texts are the system's.
copyright=$root/$doc/copyright
if [ -f "$copyright" ]; then
  head -n 1 "$copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  for licence in $(sed -n 's#.*"\(/usr/share/common-licenses/[^"]*\)".*#\1#p' "$copyright") ''; do
    [ -z "$licence" ] || [ -f "$licence" ] || fail "the copyright file refers to the missing $licence"
  done
  grep -qF '/usr/share/common-licenses/GPL-3"' "$copyright" || fail "the copyright file does not refer to the GPL-3 text"
  cmp -s /usr/share/common-licenses/GPL-3 "$source_dir/LICENSE" || fail "LICENSE is not the GPL version 3"
fi

# The manual page renders without a warning.
man_page=$root/usr/share/man/man1/gestavo.1.gz
if [ -f "$man_page" ]; then
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
fi

if ((failures)); then
  dpkg-deb -I "$deb"
  echo "$contents"
  exit 1
fi
echo "package $(basename "$deb"): Depends: $depends"
