"""Anti-aliased 2-D drawing into RGBA pictures, and a PNG writer, with the standard library only.

Shapes are signed distance functions in pixels (negative inside), so every edge is smoothed by
its exact distance from each pixel centre. Coordinates have y pointing down, as PNG rows do.
"""

import math
import struct
import zlib


class Shape:
    """A signed distance function with a bounding box (x0, y0, x1, y1) in pixels."""

    def __init__(self, distance, box):
        self.distance = distance
        self.box = box

    def __or__(self, other):
        a, b = self.distance, other.distance
        return Shape(lambda x, y: min(a(x, y), b(x, y)), _union_box(self.box, other.box))

    def __and__(self, other):
        a, b = self.distance, other.distance
        return Shape(lambda x, y: max(a(x, y), b(x, y)), _meet_box(self.box, other.box))

    def __sub__(self, other):
        a, b = self.distance, other.distance
        return Shape(lambda x, y: max(a(x, y), -b(x, y)), self.box)

    def grown(self, amount):
        """The shape made larger (or smaller, for a negative amount) by rounding its outline."""
        d = self.distance
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: d(x, y) - amount,
                     (x0 - amount, y0 - amount, x1 + amount, y1 + amount))

    def outline(self, width):
        """A band of `width` pixels centred on the outline."""
        d = self.distance
        half = width / 2
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: abs(d(x, y)) - half, (x0 - half, y0 - half, x1 + half, y1 + half))

    def moved(self, dx, dy):
        d = self.distance
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: d(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))

    def turned(self, degrees, cx, cy):
        """The shape turned about (cx, cy), clockwise on screen for positive degrees."""
        d = self.distance
        c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
        x0, y0, x1, y1 = self.box
        r = max(math.hypot(px - cx, py - cy) for px in (x0, x1) for py in (y0, y1))

        def turned(x, y):
            u, v = x - cx, y - cy
            return d(cx + c * u + s * v, cy - s * u + c * v)

        return Shape(turned, (cx - r, cy - r, cx + r, cy + r))


def _union_box(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def _meet_box(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def rounded_box(cx, cy, w, h, r):
    """A w × h rectangle centred on (cx, cy) with corners of radius r."""
    hx, hy = w / 2 - r, h / 2 - r

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r

    return Shape(distance, (cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2))


def capsule(ax, ay, bx, by, r):
    """A segment from a to b, r pixels thick on each side, with round ends."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1.0

    def distance(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r

    return Shape(distance, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def polyline(points, r):
    shape = capsule(*points[0], *points[1], r)
    for a, b in zip(points[1:], points[2:]):
        shape = shape | capsule(*a, *b, r)
    return shape


def polygon(points):
    """A closed polygon (any winding, may be concave)."""
    n = len(points)

    def distance(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, (wx - ex * t) ** 2 + (wy - ey * t) ** 2)
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        d = math.sqrt(best)
        return -d if inside else d

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(distance, (min(xs), min(ys), max(xs), max(ys)))


def star(cx, cy, outer, inner, points=5, degrees=-90.0):
    corners = []
    for i in range(points * 2):
        a = math.radians(degrees + i * 180.0 / points)
        r = outer if i % 2 == 0 else inner
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(corners)


def arc(cx, cy, radius, half_angle, thickness, facing):
    """A round-ended arc of a circle, `half_angle` degrees either side of the direction
    `facing` (degrees, 0 pointing right, 90 down)."""
    f = math.radians(facing)
    fx, fy = math.cos(f), math.sin(f)
    sa, ca = math.sin(math.radians(half_angle)), math.cos(math.radians(half_angle))
    half = thickness / 2

    def distance(x, y):
        u, v = x - cx, y - cy
        along = u * fx + v * fy
        across = abs(-u * fy + v * fx)
        if ca * across > sa * along:
            return math.hypot(across - sa * radius, along - ca * radius) - half
        return abs(math.hypot(across, along) - radius) - half

    reach = radius + half
    return Shape(distance, (cx - reach, cy - reach, cx + reach, cy + reach))


def vertical(top, bottom, y0, y1):
    """A colour that runs from `top` at y0 to `bottom` at y1."""
    span = (y1 - y0) or 1.0

    def colour(x, y):
        t = max(0.0, min(1.0, (y - y0) / span))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))

    return colour


def hex_colour(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255, int(text[2:4], 16) / 255, int(text[4:6], 16) / 255, alpha)


class Picture:
    """Straight-alpha RGBA pixels, 0..1, rows from the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [0.0] * (width * height * 4)

    def paint(self, shape, colour, soft=0.0):
        """Lays `colour` (a tuple, or a function of x and y) over the picture where `shape` is,
        its edge smoothed over one pixel, or over `soft` pixels on each side (shadows, glows)."""
        edge = max(soft, 1.0)
        x0, y0, x1, y1 = shape.box
        xs = range(max(0, int(x0 - edge)), min(self.width, int(math.ceil(x1 + edge)) + 1))
        ys = range(max(0, int(y0 - edge)), min(self.height, int(math.ceil(y1 + edge)) + 1))
        flat = None if callable(colour) else colour
        distance = shape.distance
        px = self.pixels
        for y in ys:
            fy = y + 0.5
            row = y * self.width
            for x in xs:
                d = distance(x + 0.5, fy)
                if soft > 0.0:
                    t = max(0.0, min(1.0, 0.5 - d / (2 * soft)))
                    cover = t * t * (3 - 2 * t)
                else:
                    cover = max(0.0, min(1.0, 0.5 - d))
                if cover <= 0.0:
                    continue
                r, g, b, a = flat or colour(x + 0.5, fy)
                a *= cover
                if a <= 0.0:
                    continue
                i = (row + x) * 4
                da = px[i + 3]
                out = a + da * (1 - a)
                keep = da * (1 - a)
                px[i] = (r * a + px[i] * keep) / out
                px[i + 1] = (g * a + px[i + 1] * keep) / out
                px[i + 2] = (b * a + px[i + 2] * keep) / out
                px[i + 3] = out

    def bleed(self):
        """Gives fully transparent pixels the colour of their visible neighbours, so filtering
        the picture when it is scaled shows no dark fringes."""
        w, h, px = self.width, self.height, self.pixels
        for _ in range(2):
            source = px[:]
            for y in range(h):
                for x in range(w):
                    i = (y * w + x) * 4
                    if source[i + 3] > 0.0:
                        continue
                    total, r, g, b = 0.0, 0.0, 0.0, 0.0
                    for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                        if 0 <= nx < w and 0 <= ny < h:
                            j = (ny * w + nx) * 4
                            weight = source[j + 3] or (0.01 if any(source[j:j + 3]) else 0.0)
                            total += weight
                            r += source[j] * weight
                            g += source[j + 1] * weight
                            b += source[j + 2] * weight
                    if total > 0.0:
                        px[i], px[i + 1], px[i + 2] = r / total, g / total, b / total

    def png(self):
        """The picture as the bytes of a PNG file (8-bit RGBA, no interlacing)."""
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            start = y * self.width * 4
            raw.extend(int(round(max(0.0, min(1.0, v)) * 255))
                       for v in self.pixels[start:start + self.width * 4])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (PNG_SIGNATURE + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))

    def rgba(self):
        """The pixels as bytes, 4 a pixel, rows from the top (what read_png gives back)."""
        return bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in self.pixels)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(data):
    """(width, height, RGBA bytes) of a PNG as Picture.png writes them (8-bit RGBA, rows
    unfiltered); None for anything else."""
    if not data.startswith(PNG_SIGNATURE):
        return None
    at, width, height, packed = len(PNG_SIGNATURE), 0, 0, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 6):
                return None
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    try:
        raw = zlib.decompress(packed)
    except zlib.error:
        return None
    stride = width * 4 + 1
    if len(raw) != stride * height or any(raw[y * stride] for y in range(height)):
        return None
    return width, height, b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))
