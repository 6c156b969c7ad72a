#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz corpora: small images of every
variant the decoders read (BMP bit depths and headers, PNG colour types and
interlacing, JPEG samplings and modes) and byte strings for the structured
targets (read_card, c_jpeg). The text seeds (INI files, templates, marks
files) are copies of shipped and test files and are kept as they are.

Run from the repository root: tests/fuzz/make_seeds.py  (needs cjpeg from
libjpeg-turbo-progs for the JPEG seeds)."""

import os
import struct
import subprocess
import tempfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pixel(x, y):
    """A small test pattern: a dark diagonal on a gradient."""
    if abs(x - y) <= 1:
        return (10, 20, 30)
    return ((x * 40) % 256, (y * 50) % 256, ((x + y) * 20) % 256)


# --- BMP -------------------------------------------------------------------

def bmp(width, height, bits, top_down=False, compression=0, masks=None, core=False, palette_size=None):
    colours = 1 << bits if bits <= 8 else 0
    if palette_size is not None:
        colours = palette_size
    rows = []
    for y in (range(height) if top_down else range(height - 1, -1, -1)):
        row = bytearray()
        if bits <= 8:
            acc, nbits = 0, 0
            for x in range(width):
                value = (x + y) % (1 << bits)
                acc = (acc << bits) | value
                nbits += bits
                if nbits == 8:
                    row.append(acc)
                    acc, nbits = 0, 0
            if nbits:
                row.append(acc << (8 - nbits))
        elif bits == 16:
            for x in range(width):
                r, g, b = pixel(x, y)
                row += struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
        elif bits == 24:
            for x in range(width):
                r, g, b = pixel(x, y)
                row += bytes((b, g, r))
        else:
            for x in range(width):
                r, g, b = pixel(x, y)
                row += bytes((b, g, r, 255))
        while len(row) % 4:
            row.append(0)
        rows.append(bytes(row))
    data = b"".join(rows)
    if core:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
        palette = b"".join(bytes((i * 255 // max(1, colours - 1),) * 3) for i in range(colours))
    else:
        extra = b""
        if masks:
            extra = struct.pack("<III", *masks)
        header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits,
                             compression, len(data), 2835, 2835, colours if bits <= 8 else 0, 0) + extra
        palette = b"".join(bytes((i * 37 % 256, i * 91 % 256, i * 13 % 256, 0)) for i in range(colours))
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + palette + data


def rle8(width, height):
    # Runs of two, then an end-of-line and the end-of-bitmap escape.
    body = bytearray()
    for y in range(height):
        for x in range(0, width, 2):
            body += bytes((2, (x + y) % 4))
        body += b"\x00\x00"
    body += b"\x00\x01"
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(body), 0, 0, 4, 0)
    palette = b"".join(bytes((i * 60, i * 60, i * 60, 0)) for i in range(4))
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + header + palette + bytes(body)


def bmp_seeds():
    write("image_bmp", "bits1.bmp", bmp(9, 3, 1))
    write("image_bmp", "bits4.bmp", bmp(5, 3, 4))
    write("image_bmp", "bits8.bmp", bmp(7, 4, 8))
    write("image_bmp", "bits8_short_palette.bmp", bmp(6, 2, 8, palette_size=16))
    write("image_bmp", "bits16.bmp", bmp(5, 3, 16))
    write("image_bmp", "bits16_565.bmp", bmp(3, 3, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F)))
    write("image_bmp", "bits24.bmp", bmp(5, 3, 24))
    write("image_bmp", "bits24_top_down.bmp", bmp(4, 3, 24, top_down=True))
    write("image_bmp", "bits32.bmp", bmp(3, 2, 32))
    write("image_bmp", "bits32_fields.bmp", bmp(3, 2, 32, compression=3, masks=(0xFF0000, 0xFF00, 0xFF)))
    write("image_bmp", "core_header.bmp", bmp(4, 2, 8, core=True))
    write("image_bmp", "rle8.bmp", rle8(6, 3))


# --- PNG -------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, interlace=0, palette=None, trns=None):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]

    def sample(x, y, c):
        if colour_type == 3:
            return (x + y) % len(palette)
        return (pixel(x, y) + (200,))[c % 4] * ((1 << depth) - 1) // 255

    def pack_row(xs, y):
        bits = bytearray()
        acc, nbits = 0, 0
        for x in xs:
            for c in range(channels):
                v = sample(x, y, c)
                if depth == 16:
                    bits += struct.pack(">H", v)
                elif depth == 8:
                    bits.append(v)
                else:
                    acc = (acc << depth) | v
                    nbits += depth
                    if nbits == 8:
                        bits.append(acc)
                        acc, nbits = 0, 0
        if nbits:
            bits.append(acc << (8 - nbits))
        return bytes(bits)

    raw = bytearray()
    if interlace:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            xs = list(range(x0, width, dx))
            if not xs:
                continue
            for y in range(y0, height, dy):
                raw += b"\x00" + pack_row(xs, y)
    else:
        for y in range(height):
            raw += b"\x00" + pack_row(range(width), y)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(p) for p in palette))
    if trns:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    return out


def png_seeds():
    palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    write("image_png", "grey1.png", png(9, 3, 0, 1))
    write("image_png", "grey4.png", png(5, 3, 0, 4))
    write("image_png", "grey8.png", png(6, 4, 0, 8))
    write("image_png", "grey16.png", png(3, 3, 0, 16))
    write("image_png", "grey_alpha.png", png(4, 3, 4, 8))
    write("image_png", "rgb8.png", png(5, 4, 2, 8))
    write("image_png", "rgb16.png", png(3, 2, 2, 16))
    write("image_png", "rgba8.png", png(4, 4, 6, 8))
    write("image_png", "palette.png", png(5, 3, 3, 8, palette=palette))
    write("image_png", "palette2_trns.png", png(6, 2, 3, 2, palette=palette[:4], trns=b"\x00\xff"))
    write("image_png", "interlaced.png", png(10, 9, 2, 8, interlace=1))


# --- JPEG ------------------------------------------------------------------

def jpeg_seeds():
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "in.ppm")
        pgm = os.path.join(tmp, "in.pgm")
        w, h = 19, 13
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + b"".join(bytes(pixel(x, y)) for y in range(h) for x in range(w)))
        with open(pgm, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (w, h) + bytes(pixel(x, y)[0] for y in range(h) for x in range(w)))
        variants = {
            "colour_420.jpg": [ppm, "-quality", "75"],
            "colour_444.jpg": [ppm, "-sample", "1x1", "-quality", "90"],
            "colour_422.jpg": [ppm, "-sample", "2x1"],
            "grey.jpg": [pgm],
            "progressive.jpg": [ppm, "-progressive"],
            "restart.jpg": [ppm, "-restart", "1B"],
            "arithmetic.jpg": [ppm, "-arithmetic"],
            "optimized.jpg": [pgm, "-optimize", "-quality", "30"],
        }
        for name, args in variants.items():
            source, options = args[0], args[1:]
            data = subprocess.run(["cjpeg"] + options + [source], check=True, capture_output=True).stdout
            write("image_jpeg", name, data)


# --- structured targets ----------------------------------------------------

def read_card_seeds():
    # flags, template (0 small, 1 Quiz20, 2 Exam50, 3 Exam100, 4 from text),
    # then rendered?, turn, and for a rendered card dpi, colour, cell marks.
    def rendered(flags, template, turn, dpi, colour, marks, paint=b""):
        body = bytes((flags, template, 1, turn, dpi - 18, colour, len(marks) // 3))
        return body + bytes(marks) + paint

    write("read_card", "small_blank", rendered(0, 0, 0, 30, 0, []))
    write("read_card", "small_marked", rendered(0, 0, 0, 34, 0, [0, 5, 0, 0, 9, 0, 0, 20, 0, 0, 30, 0]))
    write("read_card", "small_turned_exact", rendered(1 | 2, 0, 2, 36, 1, [0, 7, 10]))
    # Flags 0x40 read a question limit (1 + 4 % 8 = 5) before the template.
    write("read_card", "quiz20_limit", bytes((0x40, 4)) + rendered(0, 1, 0, 40, 0, [12, 0, 0, 40, 0, 0])[1:])
    write("read_card", "exam50", rendered(0, 2, 0, 40, 0, []))
    write("read_card", "exam100_painted", rendered(0, 3, 1, 40, 0, [], bytes((10, 10, 30, 30, 0))))
    small = open(os.path.join(ROOT, "card_template", "small.DTK"), "rb").read()
    write("read_card", "text_template", bytes((0, 4)) + small + b"\x00" + bytes((1, 0, 12, 0, 0)))
    write("read_card", "raw_grey", bytes((0, 0, 0, 0, 0, 40, 30)) + bytes(range(0, 250, 7)))
    write("read_card", "raw_bgra", bytes((1, 1, 0, 3, 4, 64, 80)) + bytes((255, 255, 255, 0, 0, 0, 0, 255)))


def c_jpeg_seeds():
    # quality, h1 v1 h2 v2 h3 v3, long comment?, comment length, comment byte,
    # encode first?, format, source w, h, sample w, h, left, top, turn, pixels.
    def seed(quality, sampling, fmt, src, sample, offset, turn, pixels, comment=(0, 0, 0), encode_first=0):
        q = (quality + 5) % 111
        return (bytes((q,)) + bytes(sampling) + bytes(comment) + bytes((encode_first, fmt, src[0] - 1, src[1] - 1,
                sample[0] + 1, sample[1] + 1, offset[0] + 20, offset[1] + 20, turn)) + bytes(pixels))

    write("c_jpeg", "default_rgb", seed(75, (2, 2, 1, 1, 1, 1), 1, (16, 16), (16, 16), (0, 0), 0, range(0, 256, 3)))
    write("c_jpeg", "grey", seed(90, (1, 1, 0, 0, 0, 0), 0, (9, 7), (9, 7), (0, 0), 0, range(40)))
    write("c_jpeg", "odd_sampling", seed(50, (3, 2, 1, 2, 2, 1), 4, (20, 11), (23, 17), (2, 1), 1, range(7, 200, 5)))
    write("c_jpeg", "outside_region", seed(10, (1, 1, 1, 1, 1, 1), 2, (5, 5), (30, 2), (-8, 3), 2, b"\xff\x00"))
    write("c_jpeg", "comment_and_bad", seed(100, (5, 1, 1, 1, 1, 1), 3, (4, 4), (4, 4), (0, 0), 3, b"\x80",
                                            comment=(0, 12, 65), encode_first=1))


if __name__ == "__main__":
    bmp_seeds()
    png_seeds()
    jpeg_seeds()
    read_card_seeds()
    c_jpeg_seeds()
