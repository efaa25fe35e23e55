#!/bin/sh
# The foundation layer sits at the bottom of the platform: no header or source under
# PLATFORM/foundation includes a header of a layer above it, whether quoted or in angle brackets.
#   no_higher_layer_includes.sh PLATFORM
set -eu
platform=$1
higher="concurrency graphics ui media speech system clients"
found=0
for file in $(find "$platform/foundation" -name '*.hpp' -o -name '*.cpp' -o -name '*.h'); do
  for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file"); do
    for layer in $higher; do
      if [ -f "$platform/$layer/include/$included" ]; then
        echo "${file#"$platform"/} includes $included of the $layer layer" >&2
        found=1
      fi
    done
  done
done
[ "$found" -eq 0 ] || exit 1
echo "platform/foundation includes no header of $higher"
