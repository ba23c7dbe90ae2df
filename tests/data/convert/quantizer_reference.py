#!/usr/bin/env python3
"""Independent reference of the two palette-building strategies (NeuQuant and box splitting),
written from the algorithm's description, for the pinned palettes in quantizer_core_test.cpp.
Prints the palettes for the test image as C++ initialisers."""

import math


def image(w, h):
    px = []
    for y in range(h):
        for x in range(w):
            px.append(((x * 37 + y * 11) % 256, (x * x + 3 * y) % 256, (x * y + 50) % 256))  # b, g, r
    return px


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def neuquant(px, w, h, n, s):
    net = [[(i << 12) // n] * 3 + [0] for i in range(n)]  # b, g, r, index
    bias = [0] * n
    freq = [65536 // n] * n
    radpower = [0] * (n // 8)
    L = w * h * 3
    alphadec = 30 + (s - 1) // 3
    samplepixels = L // (3 * s)
    delta = max(samplepixels // 100, 1)
    alpha = 1024
    radius = (n // 8) * 64
    rad = radius // 64
    if rad < 2:
        rad = 0

    def fill(rad, alpha):
        for j in range(rad):
            radpower[j] = alpha * (((rad * rad - j * j) * 256) // (rad * rad))

    fill(rad, alpha)
    step = 499 if L % 499 else 491 if L % 491 else 487 if L % 487 else 503
    p = 0
    i = 0
    while i < samplepixels:
        b, g, r = (c << 4 for c in px[p])
        bestd = bestbiasd = 2 ** 31 - 1
        bestpos = bestbiaspos = -1
        for k in range(n):
            d = abs(net[k][0] - b) + abs(net[k][1] - g) + abs(net[k][2] - r)
            if d < bestd:
                bestd, bestpos = d, k
            bd = d - (bias[k] >> 12)
            if bd < bestbiasd:
                bestbiasd, bestbiaspos = bd, k
            bf = freq[k] >> 10
            freq[k] -= bf
            bias[k] = wrap32(bias[k] + (bf << 10))
        freq[bestpos] += 64
        bias[bestpos] = wrap32(bias[bestpos] - 65536)
        j = bestbiaspos
        for c, t in enumerate((b, g, r)):
            net[j][c] -= trunc_div((net[j][c] - t) * alpha, 1024)
        if rad:
            lo, hi = max(j - rad, -1), min(n, j + rad)
            m = 1
            while j + m < hi or j - m > lo:
                a = radpower[m]
                for q in (j + m, j - m):
                    if (q == j + m and q < hi) or (q == j - m and q > lo):
                        for c, t in enumerate((b, g, r)):
                            net[q][c] -= trunc_div((net[q][c] - t) * a, 262144)
                m += 1
        p += step
        while p >= w * h:
            p -= w * h
        i += 1
        if i % delta == 0:
            alpha -= alpha // alphadec
            radius -= radius // 30
            rad = radius // 64
            if rad < 2:
                rad = 0
            fill(rad, alpha)
    for k in range(n):
        for c in range(3):
            net[k][c] = min((net[k][c] + 8) >> 4, 255)
        net[k][3] = k
    return [tuple(v[:3]) for v in net]


def boxes(px, total, ncol):
    hist = {}
    for b, g, r in px:
        key = (r >> 3, g >> 3, b >> 3)
        hist[key] = hist.get(key, 0) + 1

    def make(lo, hi):
        box = {"lo": list(lo), "hi": list(hi)}
        m = [[0] * 32 for _ in range(3)]
        cnt = 0
        for (r, g, b), n in hist.items():
            if all(lo[c] <= v < hi[c] for c, v in enumerate((r, g, b))):
                m[0][r] += n
                m[1][g] += n
                m[2][b] += n
                cnt += n
        box["hist"], box["count"] = m, cnt
        return box

    def tighten(box):
        for c in range(3):
            lo, hi = box["lo"][c], box["hi"][c]
            while lo < hi and box["hist"][c][lo] == 0:
                lo += 1
            while hi > lo and box["hist"][c][hi - 1] == 0:
                hi -= 1
            box["lo"][c], box["hi"][c] = lo, hi

    def stats(box):
        spread = 0.0
        box["mean"] = [0.0] * 3
        for c in range(3):
            s1 = sum(j * box["hist"][c][j] for j in range(32))
            s2 = sum(j * j * box["hist"][c][j] for j in range(32))
            mm = s1 / box["count"] if box["count"] else 0.0
            box["mean"][c] = mm
            spread += s2 - mm * mm * box["count"]
        box["var"] = spread / total

    first = make([0, 0, 0], [32, 32, 32])
    stats(first)
    bl = [first]
    while len(bl) < min(ncol, 256):
        cand = [k for k in range(len(bl)) if bl[k]["var"] > 0]
        if not cand:
            break
        pick = max(cand, key=lambda k: (bl[k]["var"], -k))
        box = bl[pick]
        best = None
        for c in range(3):
            lo, hi = box["lo"][c], box["hi"][c]
            if hi <= lo + 1:
                continue
            m, C = box["mean"][c], box["count"]
            start, stop = round((lo + m) / 2), round((hi + m) / 2)
            cut, S, S0, M, bv = start, sum(box["hist"][c][lo:start]), C, 0.0, -1.0
            for j in range(start, min(stop, hi - 1) + 1):
                S += box["hist"][c][j]
                if S == C:
                    break
                M += box["hist"][c][j] * j / C
                v = S / (C - S) * (m - M) ** 2
                if v > bv:
                    bv, cut, S0 = v, j, S
            if S0 == 0 or S0 == C:
                continue
            h1 = list(box["hi"]); h1[c] = cut + 1
            l2 = list(box["lo"]); l2[c] = cut + 1
            a, b = make(box["lo"], h1), make(l2, box["hi"])
            for half in (a, b):
                tighten(half)
                stats(half)
            score = a["var"] + b["var"]
            if best is None or score < best[0]:
                best = (score, a, b)
        if best is None:
            box["var"] = 0
            continue
        bl[pick] = best[1]
        bl.append(best[2])
    # Python's round() also sends halves to even.
    return [tuple(round(bx["mean"][c]) * 8 for c in (2, 1, 0)) for bx in bl]


def show(name, pal):
    print(name + " = {")
    print("    " + ", ".join("{%d, %d, %d}" % p for p in pal))
    print("};")


if __name__ == "__main__":
    W, H = 40, 30
    px = image(W, H)
    show("kNet16", neuquant(px, W, H, 16, 1))
    show("kNet64", neuquant(px, W, H, 64, 1))
    show("kBoxes12", boxes(px, W * H, 12))
