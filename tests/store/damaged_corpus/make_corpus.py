#!/usr/bin/env python3
"""Writes the damaged settings files of this folder: truncations, flipped
bytes, huge lengths and wrong codes of a real master and site file. The
files are committed; this script only says how they were made."""
import os
import struct

def pstr(text):
    data = text.encode()
    return struct.pack(">H", len(data)) + data

def number(key, value):
    return pstr(key) + b"\x00" + struct.pack(">d", value) + b"\x00"

def boolean(key, value):
    return pstr(key) + b"\x01" + bytes([value]) + b"\x00"

def string(key, value):
    return pstr(key) + b"\x02" + pstr(value) + b"\x00"

def array(key, elements):
    return pstr(key) + b"\x03" + b"".join(elements) + b"\x00\x00\x09" + b"\x00"

def element(name, value):
    return pstr(name) + b"\x01" + bytes([value])

def settings_file(name, entries, version=4):
    body = b"TCSO" + struct.pack(">H", version)
    if version == 4:
        body += b"\x00\x00\x00\x00"
    body += pstr(name) + b"\x00\x00\x00\x00" + b"".join(entries)
    if len(body) < 63:
        header = struct.pack(">H", (2 << 6) | len(body))
    else:
        header = struct.pack(">HI", (2 << 6) | 63, len(body))
    return header + body

master = settings_file("settings", [
    number("autoUpdateInterval", 14.0), boolean("crossdomainAllow", 0),
    boolean("crossdomainAlways", 1), boolean("autoUpdateDisabled", 0),
    boolean("disallowP2PUplink", 0), boolean("defaultalways", 0),
    number("secureCrossDomainCacheSize", -1.0), boolean("allowThirdPartyLSOAccess", 1),
    array("domains", [element("a.test", 1), element("b.test", 1)]),
    array("trustedPaths", [element("/home/ann/film", 1)]),
    number("defaultklimit", 100.0)])
site = settings_file("a.test/settings", [
    boolean("p2pallow", 0), boolean("always", 1), boolean("p2palways", 0),
    number("klimit", 100.0), boolean("allow", 1), string("player", "note")])

def flip(data, offset, value):
    data = bytearray(data)
    data[offset] = value
    return bytes(data)

files = {}
for length in (1, 2, 5, 6, 17, 40, len(master) // 2, len(master) - 10, len(master) - 1):
    files["master-cut-%d" % length] = master[:length]
for length in (3, 30, len(site) - 1):
    files["site-cut-%d" % length] = site[:length]
files["master-code-1"] = flip(master, 1, 0x7F)
files["master-code-3"] = flip(master, 0, 0x00)[:0] + b"\x00\xFF" + master[2:]
files["master-code-1023"] = b"\xFF\xFF" + master[2:]
files["master-magic"] = flip(master, 6, ord("X"))
files["master-version-5"] = flip(master, 11, 5)
files["master-version-0"] = flip(master, 11, 0)
files["master-length-huge"] = master[:2] + b"\xFF\xFF\xFF\xFF" + master[6:]
files["master-name-length-huge"] = flip(flip(master, 16, 0xFF), 17, 0xFF)
key_at = 16 + 2 + len("settings") + 4
files["master-key-length-huge"] = flip(flip(master, key_at, 0xFF), key_at + 1, 0xFF)
files["master-type-7"] = flip(master, key_at + 2 + len("autoUpdateInterval"), 7)
files["master-terminator"] = flip(master, key_at + 2 + len("autoUpdateInterval") + 9, 1)
end_mark = master.index(b"\x00\x00\x09")
files["master-array-end-mark"] = flip(master, end_mark + 2, 8)
files["master-array-nested"] = flip(master, master.index(b"a.test") + 6, 3)
files["master-array-type-9"] = flip(master, master.index(b"a.test") + 6, 9)
files["site-string-length-huge"] = site[:-8] + b"\xFF\xF0" + site[-6:]
files["site-flipped-number"] = flip(site, site.index(b"klimit") + 7, 0xFF)
files["site-version-2"] = settings_file("a.test/settings", [boolean("allow", 1)], version=2)
files["empty"] = b""
files["one-byte"] = b"\x00"
files["garbage"] = bytes((i * 73 + 41) % 256 for i in range(64))
files["text"] = b"domains=a.test,b.test\n"

here = os.path.dirname(os.path.abspath(__file__))
for name, data in files.items():
    with open(os.path.join(here, name + ".sol"), "wb") as out:
        out.write(data)
