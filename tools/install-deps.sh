#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: when everything is already present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain (lld links the test programs faster than the default linker)
  g++ cmake ninja-build ccache pkg-config lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # core runtime
  libsparsehash-dev
  # web streams and compressed data
  liblzma-dev zlib1g-dev
  # the shader-language grammar and scanner generators
  bison flex
  # the data builder reads its descriptions as JSON
  nlohmann-json3-dev
  # image codecs
  libpng-dev libjpeg62-turbo-dev
  # the managed runtime that runs the scripts, and the C# compiler for its test fixtures
  mono-runtime libmono-2.0-dev mono-mcs
  # the OpenGL ES surface (Mesa through EGL) and the window
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev
  # HTTP downloads (libcurl, TLS verified against the system's CA store), and
  # the tests' loopback server with its certificates made at test time
  libcurl4-openssl-dev ca-certificates libssl-dev openssl
  # the physics kit: collision shapes, cooking and the physics scenes
  libbullet-dev
  # the navigation library: navigation meshes, queries and the crowd
  librecast-dev
  # the audio kit's output: OpenAL Soft (device, null device, loopback), and
  # libasound under its ALSA backend (quieted while a device opens)
  libopenal-dev libasound2-dev
  # the audio clips' decoders: WAV and AIFF, Ogg Vorbis (with libogg), MPEG audio, tracker modules
  libsndfile1-dev libvorbis-dev libmpg123-dev libopenmpt-dev
  # the networking kit's reliable-UDP transport
  libenet-dev
)

# One query for every package (a package not known to dpkg is simply absent
# from its answer).
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed["$name"]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for pkg in "${PACKAGES[@]}"; do
  if [ -z "${installed[$pkg]:-}" ]; then missing+=("$pkg"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
