"""Renders the benchmark's two sprites and the program icon.

SPRITE01 is a glossy blue ball with a soft shadow, SPRITE02 a faceted gold star with a faint
glow: both 64 x 64 RGBA with anti-aliased edges, transparent corners and partly transparent
shadow or glow, so that alpha blending shows. Edges are sampled 4 x 4 per pixel; everything
is computed in floating point and rounded once, so the output is the same on every machine.
"""

import math

SAMPLES = 4  # per axis, per pixel


def _clamp8(v):
    return max(0, min(255, int(round(v))))


def _over(top, bottom):
    """Straight-alpha 'top over bottom' for float RGBA in 0..1."""
    ta = top[3]
    ba = bottom[3] * (1.0 - ta)
    a = ta + ba
    if a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((top[i] * ta + bottom[i] * ba) / a for i in range(3)) + (a,)


def _supersample(size, shade):
    """Averages `shade(x, y)` (float RGBA, straight alpha, or None for empty) over the
    sub-samples of every pixel; colour is weighted by alpha so edges do not darken."""
    image = []
    step = 1.0 / SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shade(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    if c is None:
                        continue
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if acc[3] > 0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0.0, 0.0, 0.0]
            row.append(rgb + [a])
        image.append(row)
    return image


def _to_bytes(image):
    out = []
    for row in image:
        line = []
        for r, g, b, a in row:
            alpha = _clamp8(a * 255.0)
            if alpha == 0:
                line.append((0, 0, 0, 0))
            else:
                line.append((_clamp8(r * 255.0), _clamp8(g * 255.0), _clamp8(b * 255.0), alpha))
        out.append(line)
    return out


def _ball_shade(size):
    scale = size / 64.0
    cx, cy, radius = 30.0 * scale, 30.0 * scale, 27.0 * scale
    shadow_x, shadow_y, shadow_r = cx + 3.5 * scale, cy + 4.5 * scale, radius + 1.0 * scale
    light = (-0.45, -0.6, 0.66)
    norm = math.sqrt(sum(v * v for v in light))
    light = tuple(v / norm for v in light)
    base = (0.16, 0.42, 0.93)

    def shade(x, y):
        dx, dy = (x - cx) / radius, (y - cy) / radius
        d2 = dx * dx + dy * dy
        if d2 <= 1.0:
            nz = math.sqrt(1.0 - d2)
            lambert = max(0.0, dx * light[0] + dy * light[1] + nz * light[2])
            # Blinn-Phong highlight with the viewer on the z axis.
            hx, hy, hz = light[0], light[1], light[2] + 1.0
            hn = math.sqrt(hx * hx + hy * hy + hz * hz)
            shine = max(0.0, (dx * hx + dy * hy + nz * hz) / hn) ** 40
            # A little light bounced back from below keeps the dark side blue.
            rim = max(0.0, dy) * (1.0 - nz) * 0.35
            rgb = [min(1.0, base[i] * (0.18 + 0.9 * lambert + rim) + shine * 0.95) for i in range(3)]
            return rgb + [1.0]
        # Soft shadow: alpha falls off over a few pixels outside the shadow disc.
        sd = math.hypot(x - shadow_x, y - shadow_y) - shadow_r
        fall = 4.0 * scale
        if sd < fall:
            t = 1.0 - max(0.0, sd) / fall
            return [0.05, 0.07, 0.15, 0.42 * t * t]
        return None

    return shade


def _star_points(cx, cy, outer, inner):
    points = []
    for k in range(10):
        angle = -math.pi / 2 + k * math.pi / 5
        r = outer if k % 2 == 0 else inner
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return points


def _inside(points, x, y):
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            xi = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < xi:
                inside = not inside
    return inside


def _segment_distance(px, py, x1, y1, x2, y2):
    vx, vy = x2 - x1, y2 - y1
    t = ((px - x1) * vx + (py - y1) * vy) / (vx * vx + vy * vy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (x1 + t * vx), py - (y1 + t * vy))


def _star_shade(size):
    scale = size / 64.0
    cx, cy = 32.0 * scale, 33.5 * scale
    outer, inner = 28.0 * scale, 11.5 * scale
    points = _star_points(cx, cy, outer, inner)
    light = (-0.5, -0.7)
    gold_light, gold_dark = (1.0, 0.86, 0.30), (0.80, 0.45, 0.05)
    glow = 5.0 * scale

    def shade(x, y):
        if _inside(points, x, y):
            # Each arm is a ridge from the centre to its tip: the two facets on either side
            # of the ridge face different ways and so get different light.
            angle = math.atan2(y - cy, x - cx)
            sector = (angle + math.pi / 2) / (math.pi / 5)
            k = int(math.floor(sector)) % 10
            arm = (k + 1) // 2 * 2 % 10  # index of the tip whose arm this facet belongs to
            tip_angle = -math.pi / 2 + arm * math.pi / 5
            side = 1.0 if (k % 2 == 0) else -1.0
            normal_angle = tip_angle + side * math.pi / 2 * 0.55
            facing = math.cos(normal_angle) * light[0] + math.sin(normal_angle) * light[1]
            t = 0.5 + 0.5 * facing
            # Brighter towards the centre, where the facets rise.
            lift = 1.0 - min(1.0, math.hypot(x - cx, y - cy) / outer)
            t = min(1.0, t * 0.85 + lift * 0.35)
            rgb = [gold_dark[i] + (gold_light[i] - gold_dark[i]) * t for i in range(3)]
            return rgb + [1.0]
        d = min(_segment_distance(x, y, *points[i], *points[(i + 1) % len(points)])
                for i in range(len(points)))
        if d < glow:
            t = 1.0 - d / glow
            return [1.0, 0.72, 0.12, 0.5 * t * t]
        return None

    return shade


def ball(size=64):
    return _to_bytes(_supersample(size, _ball_shade(size)))


def star(size=64):
    return _to_bytes(_supersample(size, _star_shade(size)))


def icon(size):
    """The program icon: the ball with a small star in front of it."""
    ball_shade = _ball_shade(size)
    star_shade = _star_shade(size)
    s = size / 64.0

    def shade(x, y):
        under = ball_shade(x, y)
        # The star at 60 % size, moved to the lower right.
        top = star_shade((x - 26.0 * s) / 0.6, (y - 26.0 * s) / 0.6)
        if top is None:
            return under
        if under is None:
            return top
        return list(_over(tuple(top), tuple(under)))

    return _to_bytes(_supersample(size, shade))
