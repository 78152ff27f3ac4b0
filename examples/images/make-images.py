#!/usr/bin/python3
# Writes the pictures the examples load: Gradient.png (8 x 8 RGBA, red rising to the right,
# green downwards, blue 128, opaque), Odd.png (6 x 5 RGB, grey) and Cube.dds (a 4 x 4
# A8R8G8B8 cube map without mip levels, each face one colour). Run from this folder.
import struct
from PIL import Image

gradient = Image.new("RGBA", (8, 8))
for y in range(8):
    for x in range(8):
        gradient.putpixel((x, y), (x * 32, y * 32, 128, 255))
gradient.save("Gradient.png")

Image.new("RGB", (6, 5), (100, 100, 100)).save("Odd.png")

# Faces in the file's order: +X, -X, +Y, -Y, +Z, -Z, as 0xAARRGGBB.
FACES = [0xFFFF0000, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFFFFFF00]
EDGE = 4
header = struct.pack(
    "<4s7I44x8I4I4x",
    b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000, EDGE, EDGE, EDGE * 4, 0, 0,
    32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
    0x1000 | 0x8, 0x200 | 0xFC00, 0, 0)
assert len(header) == 128
with open("Cube.dds", "wb") as f:
    f.write(header)
    for colour in FACES:
        f.write(struct.pack("<I", colour) * (EDGE * EDGE))
