#!/usr/bin/env python3
"""Makes the benchmark trees: (a) many small files, (b) a few large ones, with the marker in a few.

The bytes come from one random pool, each file a slice of it at its own offset, so that making
gigabytes takes seconds. Usage: make-trees.py ROOT SMALL_COUNT SMALL_SIZE LARGE_COUNT LARGE_SIZE
"""
import os
import random
import sys

MARKER = bytes.fromhex("560042004100" "5f00500052004f004a0045004300" "54")
POOL_SIZE = 64 << 20


def write_tree(folder, count, size, pool, marked, rng):
    os.makedirs(folder, exist_ok=True)
    per_folder = 1000
    for index in range(count):
        sub = os.path.join(folder, "d%03d" % (index // per_folder)) if count > per_folder else folder
        os.makedirs(sub, exist_ok=True)
        start = rng.randrange(0, POOL_SIZE - size) if size < POOL_SIZE else 0
        with open(os.path.join(sub, "f%06d.dwg" % index), "wb") as out:
            if size <= POOL_SIZE:
                data = bytearray(pool[start:start + size])
            else:
                data = bytearray(pool * (size // POOL_SIZE) + pool[:size % POOL_SIZE])
            if index in marked:
                at = rng.randrange(0, size - len(MARKER))
                data[at:at + len(MARKER)] = MARKER
            out.write(data)


def main():
    root, small_count, small_size, large_count, large_size = sys.argv[1:6]
    rng = random.Random(2026)
    pool = rng.randbytes(POOL_SIZE)
    if MARKER in pool:  # practically impossible, but the counts below rely on it
        sys.exit("the random pool holds the marker; change the seed")
    small_count, small_size = int(small_count), int(small_size)
    large_count, large_size = int(large_count), int(large_size)
    write_tree(os.path.join(root, "small"), small_count, small_size, pool,
               set(range(7, small_count, max(1, small_count // 5))), rng)
    write_tree(os.path.join(root, "large"), large_count, large_size, pool, {3, large_count - 2}, rng)


if __name__ == "__main__":
    main()
