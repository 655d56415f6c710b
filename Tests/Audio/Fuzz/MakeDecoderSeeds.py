#!/usr/bin/env python3
"""Writes seed inputs for FuzzAudioDecoders into the folder given: hostile
length claims (a WAV whose data chunk claims 4 GiB, an Ogg whose last page
claims 2^62 samples, a module that runs for hours) and small valid files of
each format. The first byte of each seed selects the suggested type (0:
detect). Ogg Vorbis, MP3 and AIFF are written by libsndfile."""
import ctypes, math, os, struct, sys, tempfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

class SF_INFO(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

sndfile = ctypes.CDLL("libsndfile.so.1")
sndfile.sf_open.restype = ctypes.c_void_p
sndfile.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SF_INFO)]
sndfile.sf_writef_short.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_short), ctypes.c_int64]
sndfile.sf_close.argtypes = [ctypes.c_void_p]

def encode(fmt, frames=4410, rate=22050, channels=1):
    path = tempfile.mktemp()
    info = SF_INFO(0, rate, channels, fmt, 0, 0)
    handle = sndfile.sf_open(path.encode(), 0x20, ctypes.byref(info))
    if not handle:
        return None
    data = (ctypes.c_short * (frames * channels))(
        *[int(12000 * math.sin(i // channels * 0.05)) for i in range(frames * channels)])
    sndfile.sf_writef_short(handle, data, frames)
    sndfile.sf_close(handle)
    with open(path, "rb") as f:
        blob = f.read()
    os.remove(path)
    return blob

def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc

def claim_granule(blob, granule):
    last = blob.rfind(b"OggS")
    page = bytearray(blob[last:])
    page[6:14] = struct.pack("<q", granule)
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", ogg_crc(page))
    return blob[:last] + bytes(page)

def long_mod():
    header = bytearray(b"seed".ljust(20, b"\0"))
    sample = bytearray(b"square".ljust(22, b"\0")) + struct.pack(">HBBHH", 16, 0, 64, 0, 16)
    header += sample + bytes(30) * 30
    header += bytes([128, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(1024)
    # Row 0: a note on channel 1 with speed 31, tempo 32 on channel 2: each
    # row lasts about 2.4 s, 128 orders of 64 rows about 5 hours.
    pattern[0:4] = bytes([0x10, 0xD6, 0x1F, 0x1F])
    pattern[4:8] = bytes([0x00, 0x00, 0x0F, 0x20])
    samples = bytes([0x60] * 16 + [0xA0] * 16)
    return bytes(header + pattern + samples)

seeds = {}
seeds["wav-claims-4GiB"] = bytes([0]) + b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEfmt " + struct.pack(
    "<IHHIIHH", 16, 1, 1, 22050, 44100, 2, 16) + b"data" + struct.pack("<I", 0xFFFFFFF0) + bytes(400)
wav = encode(0x010000 | 0x0002)
seeds["wav16"] = bytes([8]) + wav
seeds["wav-u8"] = bytes([8]) + encode(0x010000 | 0x0005)
seeds["aiff24"] = bytes([1]) + encode(0x020000 | 0x0003)
ogg = encode(0x200000 | 0x0060)
if ogg:
    seeds["ogg"] = bytes([6]) + ogg
    seeds["ogg-claims-2pow62"] = bytes([6]) + claim_granule(ogg, 1 << 62)
mp3 = encode(0x230000 | 0x0082)
if mp3:
    seeds["mp3"] = bytes([5]) + mp3
seeds["mod-runs-for-hours"] = bytes([4]) + long_mod()
seeds["mod-detect"] = bytes([0]) + long_mod()
for name, blob in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(blob)
print("wrote", len(seeds), "seeds:", " ".join(sorted(seeds)))
