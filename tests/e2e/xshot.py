#!/usr/bin/env python3
"""xshot.py: pictures of the X screen through libX11, with no tools beyond
Python's own library.

  xshot.py png OUT.png [X Y W H]     saves the root window (or a part) as PNG
  xshot.py rgb X Y                   prints "r g b" of one pixel
  xshot.py find BMP [X Y W H [ROWS]] prints "x y" for every place where the
                                     8-bit BMP (or its top ROWS rows) appears
                                     on the screen, or exits 1: each pixel of
                                     the picture's box light or dark as in
                                     the BMP, or each one the other way round
                                     (the GUI inverts a selected item)
"""
import ctypes
import ctypes.util
import struct
import sys
import zlib


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)
Z_PIXMAP = 2


def grab(x=None, y=None, w=None, h=None):
    """Returns (width, height, rows), rows a list of bytes objects of r,g,b."""
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xshot: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    if x is None:
        x, y = 0, 0
        w, h = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    image = x11.XGetImage(display, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("xshot: XGetImage failed")
    im = image.contents
    if im.bits_per_pixel != 32:
        sys.exit("xshot: %d bits per pixel, expected 32" % im.bits_per_pixel)
    raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    rows = []
    for r in range(im.height):
        line = raw[r * im.bytes_per_line: r * im.bytes_per_line + 4 * im.width]
        # BGRX in memory (little-endian 0x00RRGGBB) to RGB.
        rgb = bytearray(3 * im.width)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    return im.width, im.height, rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_bmp_mask(path):
    """The 8-bit BMP as rows of 0/1 bytes: 1 where the pixel is dark."""
    data = open(path, "rb").read()
    pixels, = struct.unpack_from("<I", data, 10)
    info, width, height, _, bpp = struct.unpack_from("<IiiHH", data, 14)
    if data[:2] != b"BM" or bpp != 8:
        sys.exit("xshot: %s is not an 8-bit BMP" % path)
    stride = (width + 3) & ~3
    palette = data[14 + info: pixels]
    rows = []
    for y in range(abs(height)):
        row = height - 1 - y if height > 0 else y
        line = data[pixels + row * stride: pixels + row * stride + width]
        rows.append(bytes(1 if sum(palette[4 * i: 4 * i + 3]) < 384 else 0 for i in line))
    return width, abs(height), rows


def dark_rows(rows):
    return [bytes(1 if row[i] + row[i + 1] + row[i + 2] < 384 else 0
                  for i in range(0, len(row), 3)) for row in rows]


def find(mask_w, mask_h, mask, screen):
    """Every (x, y) at which the screen's box equals the mask exactly."""
    hits = []
    first = mask[0]
    for y in range(len(screen) - mask_h + 1):
        start = 0
        while True:
            x = screen[y].find(first, start)
            if x < 0:
                break
            if all(screen[y + r][x: x + mask_w] == mask[r] for r in range(1, mask_h)):
                hits.append((x, y))
            start = x + 1
    return hits


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "png":
        box = [int(v) for v in args[1:5]] if len(args) >= 5 else []
        w, h, rows = grab(*box)
        write_png(args[0], w, h, rows)
    elif cmd == "rgb":
        _, _, rows = grab(int(args[0]), int(args[1]), 1, 1)
        print(*rows[0])
    elif cmd == "find":
        mw, mh, mask = read_bmp_mask(args[0])
        box = [int(v) for v in args[1:5]] if len(args) >= 5 else []
        if len(args) >= 6:
            mh = min(mh, int(args[5]))
            mask = mask[:mh]
        _, _, rows = grab(*box)
        screen = dark_rows(rows)
        hits = find(mw, mh, mask, screen)
        if not hits:
            inverse = [bytes(1 - v for v in row) for row in mask]
            hits = find(mw, mh, inverse, screen)
        if not hits:
            sys.exit(1)
        ox, oy = (box[0], box[1]) if box else (0, 0)
        for x, y in hits:
            print(x + ox, y + oy)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
