"""Small, dependency-free writers and readers for the image files the asset scripts make.

PNG (8-bit RGBA, written and read), GIF (palette images with an LZW encoder and decoder) and
ICO (32-bit BMP entries with an AND mask). Pixels are lists of rows; RGBA pixels are 4-tuples
of 0..255 in straight (not premultiplied) alpha, palette pixels are palette indices.
Only the standard library is used, so the assets can be regenerated on any machine with
Python 3.
"""

import struct
import zlib

# ---------------------------------------------------------------------------------------------
# PNG


def _png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_row(kind, row, prev, bpp):
    """Applies PNG filter `kind` (0..4) to one row of bytes."""
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if kind == 0:
            pred = 0
        elif kind == 1:
            pred = a
        elif kind == 2:
            pred = b
        elif kind == 3:
            pred = (a + b) // 2
        else:
            pred = _paeth(a, b, c)
        out[i] = (x - pred) & 0xFF
    return out


def png_bytes(pixels):
    """Encodes RGBA rows as an 8-bit RGBA PNG. Each row gets the filter whose output has the
    smallest sum of absolute values (the usual heuristic), so the file stays small."""
    height = len(pixels)
    width = len(pixels[0])
    bpp = 4
    raw = bytearray()
    prev = bytes(width * bpp)
    for row in pixels:
        assert len(row) == width
        line = bytes(channel for pixel in row for channel in pixel)
        best = None
        for kind in range(5):
            filtered = _filter_row(kind, line, prev, bpp)
            score = sum(v if v < 128 else 256 - v for v in filtered)
            if best is None or score < best[0]:
                best = (score, kind, filtered)
        raw.append(best[1])
        raw += best[2]
        prev = line
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header) +
            _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _png_chunk(b"IEND", b""))


def png_read(data):
    """Decodes an 8-bit RGBA or RGB non-interlaced PNG (what png_bytes and the previews write)
    into RGBA rows."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos = 8
    idat = bytearray()
    width = height = color_type = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color_type not in (2, 6) or interlace != 0:
                raise ValueError("unsupported PNG layout")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    bpp = 4 if color_type == 6 else 3
    raw = zlib.decompress(bytes(idat))
    stride = width * bpp
    rows = []
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]
            line[i] = (line[i] + pred) & 0xFF
        prev = line
        if bpp == 4:
            rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        else:
            rows.append([tuple(line[x * 3:x * 3 + 3]) + (255,) for x in range(width)])
    return rows


# ---------------------------------------------------------------------------------------------
# GIF


def _lzw_encode(indices, min_code_size):
    """GIF LZW: variable-width codes (min_code_size + 1 up to 12 bits), least significant bit
    first. The table starts over with a clear code when it is full."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, width):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += width
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def fresh_table():
        return {(i,): i for i in range(clear)}

    table = fresh_table()
    next_code = end + 1
    width = min_code_size + 1
    emit(clear, width)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], width)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            # The decoder widens its codes one code later than the encoder adds the entry
            # that needs the extra bit, so widen when the new entry reaches 2^width.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = fresh_table()
            next_code = end + 1
            width = min_code_size + 1
        current = (index,)
    if current:
        emit(table[current], width)
    emit(end, width)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def gif_bytes(indices_rows, palette):
    """Encodes a palette image (rows of indices) as a single-frame, non-interlaced GIF89a with
    a global colour table. `palette` is a list of (r, g, b); it is padded to a power of two."""
    height = len(indices_rows)
    width = len(indices_rows[0])
    bits = 1
    while (1 << bits) < len(palette):
        bits += 1
    table = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))
    min_code_size = max(2, bits)
    flat = [i for row in indices_rows for i in row]
    assert all(0 <= i < len(palette) for i in flat)
    data = _lzw_encode(flat, min_code_size)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0)
    for r, g, b in table:
        out += bytes((r, g, b))
    out += b","  # image descriptor
    out += struct.pack("<HHHHB", 0, 0, width, height, 0)
    out.append(min_code_size)
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out.append(len(block))
        out += block
    out.append(0)
    out += b";"
    return bytes(out)


def gif_read(data):
    """Decodes the first frame of a GIF into (palette, rows of indices). Enough for the files
    gif_bytes writes: global or local colour table, no interlacing."""
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise ValueError("not a GIF file")
    _, _, flags, _, _ = struct.unpack("<HHBBB", data[6:13])
    pos = 13
    palette = []
    if flags & 0x80:
        count = 2 << (flags & 7)
        palette = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(count)]
        pos += 3 * count
    while data[pos] == 0x21:  # extensions
        pos += 2
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    if data[pos] != 0x2C:
        raise ValueError("no image in GIF")
    _, _, width, height, image_flags = struct.unpack("<HHHHB", data[pos + 1:pos + 10])
    pos += 10
    if image_flags & 0x40:
        raise ValueError("interlaced GIF not supported")
    if image_flags & 0x80:
        count = 2 << (image_flags & 7)
        palette = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(count)]
        pos += 3 * count
    min_code_size = data[pos]
    pos += 1
    stream = bytearray()
    while data[pos]:
        stream += data[pos + 1:pos + 1 + data[pos]]
        pos += data[pos] + 1

    clear = 1 << min_code_size
    end = clear + 1
    out = []
    bit_pos = 0
    width_bits = min_code_size + 1
    table = [(i,) for i in range(clear)] + [(), ()]
    previous = None
    total_bits = len(stream) * 8
    while bit_pos + width_bits <= total_bits:
        code = 0
        for k in range(width_bits):
            bit = (stream[(bit_pos + k) >> 3] >> ((bit_pos + k) & 7)) & 1
            code |= bit << k
        bit_pos += width_bits
        if code == clear:
            table = [(i,) for i in range(clear)] + [(), ()]
            width_bits = min_code_size + 1
            previous = None
            continue
        if code == end:
            break
        if code < len(table):
            entry = table[code]
            if previous is not None:
                table.append(previous + entry[:1])
        elif previous is not None and code == len(table):
            entry = previous + previous[:1]
            table.append(entry)
        else:
            raise ValueError("corrupt LZW data")
        out.extend(entry)
        previous = entry
        if len(table) == (1 << width_bits) and width_bits < 12:
            width_bits += 1
    if len(out) < width * height:
        raise ValueError("GIF image data too short")
    rows = [out[y * width:(y + 1) * width] for y in range(height)]
    return palette, rows


# ---------------------------------------------------------------------------------------------
# ICO


def ico_bytes(images):
    """Builds an .ico from RGBA images (each a list of rows, square, at most 256 pixels wide).
    Each entry is a 32-bit bottom-up DIB with its alpha plus the 1-bit AND mask that systems
    without alpha-blended icons use."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = bytearray()
    bodies = bytearray()
    offset = 6 + 16 * len(images)
    for pixels in images:
        height = len(pixels)
        width = len(pixels[0])
        body = bytearray(struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0,
                                     0))
        for row in reversed(pixels):
            for r, g, b, a in row:
                body += bytes((b, g, r, a))
        mask_stride = ((width + 31) // 32) * 4
        for row in reversed(pixels):
            line = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a < 128:
                    line[x >> 3] |= 0x80 >> (x & 7)
            body += line
        entries += struct.pack("<BBBBHHII", width & 0xFF, height & 0xFF, 0, 0, 1, 32, len(body),
                               offset)
        bodies += body
        offset += len(body)
    return bytes(header + entries + bodies)
