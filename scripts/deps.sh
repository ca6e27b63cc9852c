# Debian 12 packages Tessary needs, installed with apt-get when missing.
# Sourced by run.sh, test.sh, fuzz/run.sh and scripts/package.sh:
#   tessary_install_deps run|test|fuzz|package

# Building and running the program.
TESSARY_RUN_PACKAGES=(
  cmake g++ make pkg-config ccache git ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-translations-l10n qt6-qpa-plugins qt6-image-formats-plugins
  libqt6sql6-sqlite libqt6svg6 libgl-dev
  libsecret-1-dev libglib2.0-dev libx11-dev libxcb1-dev libxtst-dev libxext-dev libxrandr-dev libzxing-dev zlib1g-dev
  gnome-keyring xdg-utils desktop-file-utils fonts-noto-cjk
  libtesseract-dev tesseract-ocr-chi-sim tesseract-ocr-eng libfreetype-dev libfontconfig-dev
)
# Making and checking the Debian package (scripts/package.sh).
TESSARY_PACKAGE_PACKAGES=(dpkg-dev file lintian)
# The private test session and the real peers the tests check against.
TESSARY_TEST_PACKAGES=(
  xvfb xauth openbox trayer dbus dbus-x11 libsecret-tools
  x11-utils xdotool wmctrl xclip xinput xterm less imagemagick fonts-dejavu-core
  fonts-wqy-zenhei fonts-wqy-microhei fonts-liberation2
  sqlite3 python3 socat openssl tinyproxy microsocks picom libglib2.0-bin file
  tesseract-ocr
  pngcheck x11-xserver-utils
  jq curl
  gifsicle giflib-tools sox
  unzip zip p7zip-full python3-botocore libnss-myhostname xxd
  qrencode zint zbar-tools
  libimage-exiftool-perl trash-cli
  python3-pyatspi at-spi2-core
  xserver-xorg-core xserver-xorg-video-dummy xcvt
)
# The packages whose man pages, catalogs and headers the generated OCR pages
# are written from, listed by source in tests/support/ocrcorpus.sources.
mapfile -t TESSARY_TEXT_PACKAGES < <(sed -e 's/#.*//' "$(dirname "${BASH_SOURCE[0]}")/../tests/support/ocrcorpus.sources" |
  awk '{ for (i = 2; i <= NF; i++) print $i }' | sort -u)
TESSARY_TEST_PACKAGES+=("${TESSARY_TEXT_PACKAGES[@]}")

# The fuzz targets (fuzz/run.sh): clang with libFuzzer and the sanitizers; SQLite's
# own header for the targets that put a history file back between inputs.
TESSARY_FUZZ_PACKAGES=(clang libclang-rt-dev libsqlite3-dev)

tessary_install_deps() {
  local wanted=("${TESSARY_RUN_PACKAGES[@]}")
  if [ "${1:-}" = test ]; then wanted+=("${TESSARY_TEST_PACKAGES[@]}"); fi
  if [ "${1:-}" = fuzz ]; then wanted+=("${TESSARY_FUZZ_PACKAGES[@]}"); fi
  if [ "${1:-}" = package ]; then wanted+=("${TESSARY_PACKAGE_PACKAGES[@]}"); fi
  # The build fetches the Lucide icons (and gifski) with npm; an npm that came with a Node.js
  # from elsewhere will do, Debian's package only where there is none.
  if ! command -v npm >/dev/null 2>&1; then wanted+=(npm); fi
  local missing=()
  local pkg
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
