#!/usr/bin/env python3
"""bmp_probe.py FILE [X Y ...]: prints an 8-bit BMP's WIDTHxHEIGHT, then
"index r g b" for each point (x right, y down)."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
pixels, = struct.unpack_from("<I", data, 10)
info, width, height, _, bpp = struct.unpack_from("<IiiHH", data, 14)
if data[:2] != b"BM" or bpp != 8:
    sys.exit("not an 8-bit BMP")
stride = (width + 3) & ~3
print(f"{width}x{abs(height)}")
points = [int(v) for v in sys.argv[2:]]
for x, y in zip(points[0::2], points[1::2]):
    row = height - 1 - y if height > 0 else y  # rows are stored bottom-up
    index = data[pixels + row * stride + x]
    b, g, r = data[14 + info + 4 * index: 14 + info + 4 * index + 3]
    print(index, r, g, b)
