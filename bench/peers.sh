#!/bin/bash
# bench/peers.sh BUILD_DIR
# tessary beside its peers on real photographs: a folder of at least 32 photographs of 1 to 16
# megapixels (from Debian's desktop background packages, installed as bench-only dependencies)
# to DXT1 with full mip chains, by `tessary convert -j N` (at --quality fast, the library's block
# encoders, and at high, the tool's default), by `nvcompress -bc1 -fast` run N at a time and by
# ImageMagick's DDS writer run N at a time (one thread each; it writes mip levels only for
# power-of-two sizes, so its files hold level 0 alone), at N = 1 and N = all cores. Reports
# images per second and the mean PSNR of level 0 against the source (ImageMagick's compare,
# decoding every output the same way). Each figure is the fastest of three rounds.
set -euo pipefail
BUILD=${1:-build-bench}
TESSARY=$BUILD/cli/tessary
WORK=$BUILD/peers
CORES=$(nproc)
PACKAGES="mate-backgrounds lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 libnvtt-bin imagemagick bc"

missing=$(for p in $PACKAGES; do dpkg-query -W -f='${Status}' $p 2>/dev/null | grep -q 'install ok installed' || echo $p; done)
if [ -n "$missing" ]; then
    SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
    $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

# Photographs only (the packages also hold drawings and patterns); larger ones are halved to
# stay within 16 megapixels.
PHOTOS="Aqua Dune Elephants Elephants_3840x2160 Elephants_5640x3172 FreshFlower Garden
GreenMeadow GreenTraditional LadyBird RainDrops Storm TwoWings Wood YellowFlower
Bridge_by_Sander_Klootwijk Dragonfly_by_Bolly Picture_0B_by_freespace Picture_1A_by_freespace
Wine_by_Jakkub_Mede aitzgorri_by_Aitzol_Berasategi analogpattern_by_Peter_Nerlich
free_by_Peter_Nerlich friends_by_Aitzol_Berasategi greentock_by_Peter_Nerlich
life_by_Aitzol_Berasategi picosdeeuropa_by_Aitzol_Berasategi seeding_by_Clements_Engelhardt
sunset_by_Aitzol_Berasategi umang_by_Abhishek_Mudgal Fossa_by_Jasper_Roks Kleiber_by_Lukas_Baubkus"
rm -rf "$WORK" && mkdir -p "$WORK/src"
for name in $PHOTOS; do
    file=$(dpkg -L mate-backgrounds lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 | grep "/$name.jpg$" | head -1)
    if [ "$(identify -format '%[fx:w*h>16000000]' "$file")" = 1 ]; then
        convert "$file" -resize 50% -quality 95 "$WORK/src/$name.jpg"
    else
        cp "$file" "$WORK/src/$name.jpg"
    fi
done
COUNT=$(ls "$WORK/src" | wc -l)

seconds() { date +%s.%N; }

run_tool() {  # tool N outdir
    local tool=$1 n=$2 out=$3
    rm -rf "$out" && mkdir -p "$out"
    case $tool in
        tessary-fast) "$TESSARY" convert "$WORK/src" -o "$out/" --format DXT1 --mips 0 -j "$n" -q \
            --quality fast ;;
        tessary-high) "$TESSARY" convert "$WORK/src" -o "$out/" --format DXT1 --mips 0 -j "$n" -q \
            --quality high ;;
        nvcompress) ls "$WORK/src"/*.jpg | xargs -P "$n" -I{} sh -c \
            'nvcompress -bc1 -fast "$1" "$2/$(basename "$1" .jpg).dds" >/dev/null 2>&1' _ {} "$out" ;;
        magick) ls "$WORK/src"/*.jpg | MAGICK_THREAD_LIMIT=1 xargs -P "$n" -I{} sh -c \
            'convert "$1" -define dds:compression=dxt1 -define dds:mipmaps=20 "$2/$(basename "$1" .jpg).dds"' _ {} "$out" ;;
    esac
}

mean_psnr() {  # outdir
    for src in "$WORK/src"/*.jpg; do
        compare -metric PSNR "$1/$(basename "$src" .jpg).dds[0]" "$src" null: 2>&1 || true
        echo
    done | awk '{ s += $1; n++ } END { printf "%.2f", s / n }'
}

echo "$COUNT photographs, $(du -sh "$WORK/src" | cut -f1), $CORES cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-12s %4s %10s %10s %8s\n" tool N seconds images/s PSNR
for n in 1 "$CORES"; do
    for tool in tessary-fast tessary-high nvcompress magick; do
        # The fastest of three rounds: on a virtual machine the first program to touch memory the
        # host has taken back pays for it again, whichever program that is.
        elapsed=
        for round in 1 2 3; do
            start=$(seconds)
            run_tool $tool "$n" "$WORK/$tool-$n" >/dev/null 2>&1
            end=$(seconds)
            took=$(echo "$end - $start" | bc -l)
            if [ -z "$elapsed" ] || [ "$(echo "$took < $elapsed" | bc -l)" = 1 ]; then elapsed=$took; fi
        done
        rate=$(echo "$COUNT / $elapsed" | bc -l)
        printf "%-12s %4s %10.2f %10.2f %8s\n" $tool "$n" "$elapsed" "$rate" "$(mean_psnr "$WORK/$tool-$n")"
    done
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
echo "levels written: tessary $("$TESSARY" info "$WORK/tessary-high-1/Dune.dds" | sed 's/.*depth 1, //'), \
nvcompress $("$TESSARY" info "$WORK/nvcompress-1/Dune.dds" | sed 's/.*depth 1, //'), \
magick $("$TESSARY" info "$WORK/magick-1/Dune.dds" | sed 's/.*depth 1, //')"
