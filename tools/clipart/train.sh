#!/usr/bin/env bash
# Builds the clip-art model trainer against a build tree's static library and writes the model
# data of the library: tools/clipart/train.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
cmake --build "$build" -j 6 --target lumora_static
photos=()
# Photographs of Debian's opencv-doc, when installed. messi5, squirrel_cls and imgs are kept
# out for the tests.
data=/usr/share/doc/opencv-doc/examples/data
for f in aero1.jpg aero3.jpg baboon.jpg building.jpg fruits.jpg home.jpg orange.jpg apple.jpg \
         butterfly.jpg board.jpg stuff.jpg HappyFish.jpg leuvenA.jpg leuvenB.jpg aloeL.jpg \
         ela_original.jpg licenseplate_motion.jpg left01.jpg right05.jpg graf1.png \
         basketball1.png rubberwhale1.png box_in_scene.png pic1.png text_defocus.jpg; do
  [ -f "$data/$f" ] && photos+=("$data/$f")
done
exe="$build/train_clipart_model"
g++ -std=c++17 -O2 -Wall -Wextra -ffp-contract=off -I"$root/library" -I"$root/library/engine" \
  -I"$root/library/interface" -I/usr/include/libsvm -I/usr/include/opencv4 \
  "$root/tools/clipart/train_clipart_model.cpp" -o "$exe" \
  "$build/library/liblumora_static.a" -lsvm -ltinyxml2 -lopencv_imgcodecs -lopencv_core -lpthread -ldl
"$exe" "$root/library/interface/clipart_model_data.cpp" "${photos[@]}"
