#!/usr/bin/env python3
"""Expected results of the cover calibration (diameter estimation), worked
out from the written model alone: natural cubic splines through the knot
covers, the cubic in x = s^(-1/6) through the four reference points, the
family's maximum cover, the signal search and the diameter search. Nothing
here comes from the program. Run it and paste its table into
EstimateDiameterTest.cpp; it also prints each case's margin (how far the
winning error lies from the runner-up), since the splines here are close to,
not identical with, the program's."""

import struct

def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]

KNOTS = [6, 8, 10, 12, 14, 16, 20, 26, 34, 40]
FAMILIES = {
    0: dict(xs=[0.6, 0.9, 1.2, 1.5], code=64, maxpoly=(62.6894, 1.5403, -0.01598), covers=[
        [15.44, 16.84, 16.89, 19.36, 19.33, 20.45, 22.66, 24.49, 26.25, 27.29],
        [35.09, 37.63, 38.31, 41.71, 42.06, 43.02, 46.73, 49.44, 52.62, 54.56],
        [53.06, 56.10, 57.49, 61.55, 62.12, 63.80, 68.49, 71.97, 76.58, 79.00],
        [69.63, 73.80, 75.22, 79.92, 80.51, 83.49, 88.77, 94.87, 100.50, 102.12]]),
    1: dict(xs=[0.8, 1.1, 1.4, 1.7], code=128, maxpoly=(84.2935, 4.16267, -0.04045), covers=[
        [18.80, 21.82, 23.43, 27.35, 28.65, 31.20, 35.68, 40.18, 45.19, 47.84],
        [40.90, 46.01, 49.00, 54.73, 57.14, 59.69, 67.66, 74.59, 83.52, 87.50],
        [65.43, 72.11, 75.98, 83.52, 86.78, 89.92, 101.19, 111.70, 123.75, 129.09],
        [89.93, 98.71, 102.90, 112.60, 116.10, 122.13, 135.28, 152.43, 165.10, 172.38]]),
    2: dict(xs=[0.7, 1.0, 1.3, 1.6], code=192, maxpoly=(70.5501, 3.7521, -0.0372), covers=[
        [16.98, 18.93, 19.57, 22.55, 22.99, 24.45, 27.76, 30.75, 33.85, 35.65],
        [36.95, 40.54, 42.31, 46.80, 48.17, 50.13, 55.88, 60.82, 67.29, 70.38],
        [57.68, 62.73, 65.79, 71.50, 73.84, 77.10, 85.07, 92.97, 102.55, 106.74],
        [78.58, 85.62, 89.94, 96.58, 99.25, 104.38, 114.48, 128.57, 139.17, 144.45]]),
}

def natural_spline(xs, ys):
    """Second derivatives of the natural cubic spline through (xs, ys)."""
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    a = [0.0] * n; b = [1.0] * n; c = [0.0] * n; r = [0.0] * n
    for i in range(1, n - 1):
        a[i] = h[i - 1]; b[i] = 2 * (h[i - 1] + h[i]); c[i] = h[i]
        r[i] = 6 * ((ys[i + 1] - ys[i]) / h[i] - (ys[i] - ys[i - 1]) / h[i - 1])
    for i in range(1, n):  # Thomas algorithm
        m = a[i] / b[i - 1]
        b[i] -= m * c[i - 1]; r[i] -= m * r[i - 1]
    M = [0.0] * n
    M[-1] = r[-1] / b[-1]
    for i in range(n - 2, -1, -1):
        M[i] = (r[i] - c[i] * M[i + 1]) / b[i]
    return M

def spline_at(xs, ys, M, d):
    i = 0
    while i < len(xs) - 2 and d >= xs[i + 1]:
        i += 1
    h = xs[i + 1] - xs[i]
    t = d - xs[i]
    u = xs[i + 1] - d
    return (M[i] * u ** 3 + M[i + 1] * t ** 3) / (6 * h) + (ys[i] / h - M[i] * h / 6) * u + \
           (ys[i + 1] / h - M[i + 1] * h / 6) * t

def lagrange(xs, ys, x):
    total = 0.0
    for k, xk in enumerate(xs):
        term = ys[k]
        for j, xj in enumerate(xs):
            if j != k:
                term *= (x - xj) / (xk - xj)
        total += term
    return total

SPLINES = {f: [natural_spline(KNOTS, cov) for cov in fam['covers']] for f, fam in FAMILIES.items()}

def spline_cover(family, d, x):
    """mm, no spacing correction, no 7.5 mm offset."""
    if x > 2:
        return 255.0
    fam = FAMILIES[family]
    dd = min(max(d, 6), 40)
    ck = [spline_at(KNOTS, fam['covers'][k], SPLINES[family][k], dd) for k in range(4)]
    return max(lagrange(fam['xs'], ck, x), 0.0)

def max_cover(family, d):
    c0, c1, c2 = FAMILIES[family]['maxpoly']
    dd = f32(min(d, 40))
    v = f32(f32(c0) + f32(f32(c1) * dd) + f32(f32(c2) * dd * dd))
    return max(int(v), 0) & 0xFF

def compute_cover(family, d, s):
    """Tenths of a mm, as the calibration asks for it: spacing 0, no offset,
    no network, out-of-range covers become 2550."""
    x = float('inf') if s == 0 else f32(s ** (-1.0 / 6.0))
    cover = spline_cover(family, d, x) * 10.0
    if (int((cover + 0.5) / 10.0) & 0xFF) > max_cover(family, d):
        cover = 2550.0
    return cover

def estimate(family, measured, setting, reference):
    best, s_best, seen = 10000.0, 0.0, False
    s = 0.0
    while s < 500.0:
        c = compute_cover(family, setting, s)
        # A leading run of signals beyond the range gives no cover and is
        # passed over (a large setting would otherwise always fail).
        if seen or c < 2550.0:
            seen = True
            err = abs(measured * 10.0 - c)
            if not err < best:
                break
            best, s_best = err, s
        s = f32(s + f32(0.1))
    if s_best < f32(0.2):
        return 41, 0.0, s_best
    errors = [abs(reference * 10.0 - compute_cover(family, d, s_best)) for d in range(1, 43)]
    best_d, result = 10000.0, 41
    for d in range(1, 43):
        e = errors[d - 1]
        if e < best_d:
            best_d, result = e, d
        elif d > 40 and result >= 40:
            return 41, 0.0, s_best
    others = [e for i, e in enumerate(errors) if i + 1 != result]
    return result, min(others) - best_d, s_best

CASES = [
    (0, 12, 30, 33), (0, 16, 45, 40), (0, 8, 20, 25), (0, 20, 55, 60),
    (1, 16, 60, 70), (1, 10, 40, 35), (2, 12, 50, 52), (2, 25, 35, 30),
    (0, 26, 40, 38), (0, 30, 40, 38), (0, 40, 40, 38), (0, 12, 78, 40),
]

for family, setting, measured, reference in CASES:
    result, margin, s = estimate(family, measured, setting, reference)
    print('        {%d, %d, %d, %d, %d}, // signal %.1f, margin %.2f' %
          (family, setting, measured, reference, result, s, margin))
