#!/usr/bin/env bash
# Builds the clip-art model trainer against a build tree's static library and writes the model
# data of the library: tools/clipart/train.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
cmake --build "$build" -j 6 --target lumora_static
photos=()
for f in aero1 baboon building fruits home orange apple butterfly board left01 smarties stuff; do
  p=/usr/share/doc/opencv-doc/examples/data/$f.jpg
  [ -f "$p" ] && photos+=("$p")
done
exe="$build/train_clipart_model"
g++ -std=c++17 -O2 -ffp-contract=off -I"$root/library" -I"$root/library/engine" \
  -I"$root/library/interface" -I/usr/include/libsvm -I/usr/include/opencv4 \
  "$root/tools/clipart/train_clipart_model.cpp" -o "$exe" \
  "$build/library/liblumora_static.a" -lsvm -ltinyxml2 -lopencv_imgcodecs -lopencv_imgproc \
  -lopencv_core -lpthread -ldl
"$exe" "$root/library/interface/clipart_model_data.cpp" "${photos[@]}"
