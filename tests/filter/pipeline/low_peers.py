#!/usr/bin/env python3
"""The reduced-precision pipeline against a NumPy int16 model through the
shared library.

Model: T is the sum of kernel times value with every product and partial sum
wrapped to int16 (NumPy int16 arithmetic wraps); the result is T * q >> 14
in int32, saturated to int16, with q = int(16384 / divisor) truncated toward
zero.  The column pass combines rows of a stacked array; the row pass uses
the replicated and constant borders (numpy.pad modes "edge" and "constant").

Exits 77 (skipped) without NumPy.
"""
import ctypes

from peer_support import ImageSize, I, P, bind, failures, finish, lib, need, ptr

np, = need("numpy")
COLUMN = [P, P, I, ImageSize, P, I, I, P]
QUERY = [ImageSize, I, ctypes.POINTER(ctypes.c_int32)]
bind({
    "oxviFilterColumnPipeline_Low_16s_C1R": COLUMN,
    "oxviFilterColumnPipeline_Low_16s_C3R": COLUMN,
    "oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R": QUERY,
    "oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R": QUERY,
    "oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R": QUERY,
    "oxviFilterRowBorderPipeline_Low_16s_C1R": [P, I, P, ImageSize, P, I, I, I, ctypes.c_int16, I, P],
})


def model(windows, kernel, divisor):
    """windows: (..., K) int16 taps; the Low value of each window."""
    with np.errstate(over="ignore"):
        t = np.zeros(windows.shape[:-1], np.int16)
        for j, c in enumerate(kernel):
            t = (t + np.int16(c) * windows[..., j]).astype(np.int16)
    q = int(16384 / divisor)
    return np.clip((t.astype(np.int32) * q) >> 14, -32768, 32767).astype(np.int16)


def column(stack, kernel, divisor, h, channels):
    k = len(kernel)
    w = stack.shape[1] // channels
    rows = (ctypes.c_void_p * (h + k - 1))(*[stack[i].ctypes.data for i in range(h + k - 1)])
    dst = np.zeros((h, w * channels), np.int16)
    size = ctypes.c_int32(0)
    query = (lib.oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R if channels == 1
             else lib.oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R)
    query(ImageSize(w, h), k, ctypes.byref(size))
    buf = np.zeros(size.value, np.uint8)
    run = (lib.oxviFilterColumnPipeline_Low_16s_C1R if channels == 1
           else lib.oxviFilterColumnPipeline_Low_16s_C3R)
    kern = np.array(kernel, np.int16)
    status = run(rows, ptr(dst), dst.strides[0], ImageSize(w, h), ptr(kern), k, divisor, ptr(buf))
    if status != 0:
        failures.append("column status %d" % status)
    return dst


rng = np.random.default_rng(5)
for (h, w, channels, kernel, divisor) in [
        (1, 1, 1, [1], 3), (3, 7, 1, [1, 2, 1], 4), (4, 12, 1, [1, 2, 1], 4), (5, 20, 3, [1, 2, 1], 4),
        (6, 33, 1, [1, 4, 6, 4, 1], 16), (2, 40, 1, [1, 4, 6, 4, 1], 16), (9, 17, 3, [3, -7, 11, -7, 3], 16),
        (5, 64, 1, [5, -9, 2, 8], -3), (3, 100, 1, [300, -200, 100, 7, 1, 9, 2], 1),
        (7, 29, 3, [32767, 32767, 32767], -1), (4, 50, 1, [2, 2], 20000)]:
    k = len(kernel)
    stack = rng.integers(-32768, 32768, (h + k - 1, w * channels)).astype(np.int16)
    windows = np.stack([stack[j:j + h] for j in range(k)], axis=-1)
    want = model(windows, kernel, divisor)
    got = column(stack, kernel, divisor, h, channels)
    if not np.array_equal(got, want):
        bad = np.argwhere(got != want)[0]
        failures.append("column h=%d w=%d C%d k=%s d=%d at %s: %d != %d" % (
            h, w, channels, kernel, divisor, bad, got[tuple(bad)], want[tuple(bad)]))

# Row pass, one channel: replicated (mode "edge") and constant borders.
for (h, w, kernel, anchor, border, divisor) in [
        (2, 1, [1, 2, 1], 1, 1, 4), (3, 11, [1, 1, 1, 1, 1], 2, 1, 16), (2, 10, [128, 128, 128], 1, 1, 128),
        (4, 37, [3, -5, 7, 9], 0, 6, 3), (2, 5, [1, 2, 3, 4, 5, 6, 7], 6, 6, -1), (3, 64, [9, -3], 1, 1, 1)]:
    k = len(kernel)
    src = rng.integers(-32768, 32768, (h, w)).astype(np.int16)
    value = np.int16(-1234)
    left, right = anchor, k - 1 - anchor
    if border == 1:
        ext = np.pad(src, ((0, 0), (left, right)), mode="edge")
    else:
        ext = np.pad(src, ((0, 0), (left, right)), mode="constant", constant_values=value)
    windows = np.stack([ext[:, j:j + w] for j in range(k)], axis=-1)
    want = model(windows, kernel, divisor)
    dst = np.zeros((h, w), np.int16)
    rows = (ctypes.c_void_p * h)(*[dst[i].ctypes.data for i in range(h)])
    size = ctypes.c_int32(0)
    lib.oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R(ImageSize(w, h), k, ctypes.byref(size))
    buf = np.zeros(size.value, np.uint8)
    kern = np.array(kernel, np.int16)
    status = lib.oxviFilterRowBorderPipeline_Low_16s_C1R(ptr(src), src.strides[0], rows, ImageSize(w, h), ptr(kern),
                                                         k, anchor, border, value, divisor, ptr(buf))
    if status != 0 or not np.array_equal(dst, want):
        failures.append("row h=%d w=%d k=%s a=%d border %d d=%d: status %d" % (
            h, w, kernel, anchor, border, divisor, status))

finish("low pipeline peers: ok")
