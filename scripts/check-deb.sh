#!/usr/bin/env bash
# Installs the Debian package into a fresh, minimal Debian 12 (a debootstrap
# root with nothing else installed), runs both programs from it, and removes
# it again, checking that nothing of it is left behind. Needs root, network
# access to a Debian mirror, and debootstrap; takes a few minutes.
#
#   scripts/check-deb.sh [PACKAGE.deb]    (default: the one `cpack` made in build/)
#
# The fresh base system is made once and kept as a tar file
# ($VOBIX_DEBIAN_BASE, by default /var/tmp/fresh-debian12-base.tar).
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-$(ls -t build/vobix-viewer_*.deb 2>/dev/null | head -1)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "check-deb: no package; run 'cpack' in build/ first" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "check-deb: needs root (debootstrap and chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "check-deb: debootstrap is not installed" >&2; exit 2; }
sample=build/samples/VobixNotes.dat

# What the package holds: both programs without debug information.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for program in vobix-viewer vobix-export; do
  if readelf -S "$unpacked/usr/bin/$program" | grep -q '\.debug_info'; then
    echo "check-deb: $program in the package keeps its debug information" >&2
    exit 1
  fi
done

base=${VOBIX_DEBIAN_BASE:-/var/tmp/fresh-debian12-base.tar}
if [ ! -f "$base" ]; then
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  tmp=$(mktemp -d /var/tmp/fresh-base.XXXXXX)
  echo "check-deb: making a fresh Debian 12 base (about a minute)..."
  debootstrap --variant=minbase bookworm "$tmp" "${mirror:-http://deb.debian.org/debian}" >/dev/null
  tar -C "$tmp" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf --one-file-system "$tmp"
fi

root=$(mktemp -d /var/tmp/vobix-deb-root.XXXXXX)
cleanup() {
  umount "$root/proc" "$root/dev" 2>/dev/null || true
  if ! mountpoint -q "$root/proc" && ! mountpoint -q "$root/dev"; then rm -rf --one-file-system "$root"; fi
  rm -rf "$unpacked"
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mount --bind /proc "$root/proc"
mount --bind /dev "$root/dev"
cp "$deb" "$root/tmp/package.deb"
[ -f "$sample" ] && cp "$sample" "$root/tmp/VobixNotes.dat"

echo "check-deb: installing $(basename "$deb") into $root"
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  bash -euo pipefail -c '
    apt-get -q update >/dev/null
    apt-get -q install -y --no-install-recommends /tmp/package.deb >/tmp/install.log 2>&1 ||
      { cat /tmp/install.log; exit 1; }
    echo "== vobix-export --help"
    vobix-export --help
    if [ -f /tmp/VobixNotes.dat ]; then
      echo "== vobix-export on the sample notes"
      mkdir -p /tmp/out && vobix-export /tmp/VobixNotes.dat /tmp/out
    fi
    echo "== vobix-viewer --help"
    QT_QPA_PLATFORM=offscreen vobix-viewer --help
    if QT_QPA_PLATFORM=offscreen vobix-viewer --help | grep -q -- --check-setup; then
      echo "== vobix-viewer --check-setup"
      QT_QPA_PLATFORM=offscreen vobix-viewer --check-setup || echo "(status $?: nothing set up here)"
    fi
    if [ -f /tmp/VobixNotes.dat ]; then
      echo "== vobix-viewer on the sample notes, offscreen, for three seconds"
      status=0
      QT_QPA_PLATFORM=offscreen timeout 3 vobix-viewer /tmp/VobixNotes.dat || status=$?
      [ "$status" -eq 124 ] || { echo "the viewer ended with status $status"; exit 1; }
    fi
    echo "== an X display that is not there: one line, status 1"
    status=0
    err=$(env -u WAYLAND_DISPLAY DISPLAY=:99 vobix-viewer /tmp/VobixNotes.dat 2>&1) || status=$?
    echo "$err"
    [ "$status" -eq 1 ] && [ "$(printf "%s\n" "$err" | wc -l)" -eq 1 ] ||
      { echo "status $status, expected 1 and one line"; exit 1; }
    echo "== the documents"
    ls /usr/share/doc/vobix-viewer/ /usr/share/man/man1/vobix-*.1.gz
    echo "== removing it"
    apt-get -q purge -y vobix-viewer >/dev/null
    ! dpkg -s vobix-viewer >/dev/null 2>&1
    left=$(ls -d /usr/bin/vobix-* /usr/lib/vobix-viewer /usr/lib/*/vobix-viewer \
             /usr/share/icons/hicolor/*/apps/vobix-viewer.* /usr/share/applications/vobix-viewer.desktop \
             /usr/share/metainfo/*vobix* /usr/share/man/man1/vobix-* /usr/share/doc/vobix-viewer \
             2>/dev/null || true)
    [ -z "$left" ] || { echo "left behind after removal:"; echo "$left"; exit 1; }
    echo "removed cleanly"
  '
echo "check-deb: $(basename "$deb") installs, runs and goes again on a fresh Debian 12"
