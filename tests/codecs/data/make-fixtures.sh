#!/bin/sh
# Regenerates the committed image fixtures with independent encoders (ImageMagick and netpbm from
# Debian: apt-get install imagemagick netpbm). The decoder tests compare each file's pixels with
# the 5 x 3 source below; two-colour.pbm feeds the 1-bit bitmap.
set -e
cd "$(dirname "$0")"
IM=/usr/bin/convert
cat > source.ppm <<'PPM'
P3
5 3
255
255 0 0    0 255 0    0 0 255    255 255 255  0 0 0
128 128 64 255 0 0    255 0 0    0 0 0        0 255 0
0 0 255    0 0 255    128 128 64 255 255 255  255 0 0
PPM
printf 'P1\n5 3\n1 0 0 1 1\n0 1 0 1 0\n1 1 1 0 0\n' > two-colour.pbm
$IM source.ppm -type TrueColor BMP3:magick-24bit.bmp
$IM source.ppm -type Palette BMP3:magick-8bit.bmp
$IM source.ppm -type Palette -compress RLE BMP3:magick-8bit-rle.bmp
ppmtobmp -bpp=4 source.ppm > netpbm-4bit.bmp
ppmtobmp -bpp=1 two-colour.pbm > netpbm-1bit.bmp
# ImageMagick writes its rows top row first whatever origin it records, so its TGA files are
# made with the top-left origin stated; netpbm gives the bottom-left ones.
$IM source.ppm -orient TopLeft -compress None magick-24bit-topleft.tga
$IM source.ppm -orient TopLeft -compress RLE magick-24bit-topleft-rle.tga
ppmtotga -rgb -norle source.ppm > netpbm-24bit.tga
ppmtotga -rgb source.ppm > netpbm-24bit-rle.tga
ppmtotga -cmap source.ppm > netpbm-cmap-rle.tga
$IM source.ppm -compress None magick-p3.ppm
$IM source.ppm magick-p6.ppm
rm -f source.ppm two-colour.pbm
