#!/usr/bin/python3
"""An independent reader of ".ism" model files, written from the format
description alone with Python's struct module. It prints a description of the
file, one tab-separated line per item, so the C++ tests can compare it with
the model the engine wrote:

  file     version  flags  size
  node     depth  name  bones  meshes  children  matrix (16 numbers)
  bone     name  offset (16 numbers)
  mesh     vertices  triangles  skinned  material name  texture  colour (4)
           max index  largest bone index  sum of the positions (3)
           first vertex (8 numbers)

in file order (each node followed by its bones, its meshes and then its
children). Numbers are printed with "%.9g"; the sums are taken in double
precision in vertex order. Any departure from the format (a wrong magic, a
count beyond the data, an index beyond the vertices, a bone index beyond the
node's bones, bytes after the tree) ends the program with status 1 and a
message.
"""

import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("record ends early at offset %d" % self.at)
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def name(self):
        field = self.take(256)
        end = field.find(b"\0")
        return (field if end < 0 else field[:end]).decode("latin-1")

    def floats(self, n):
        return list(struct.unpack("<%df" % n, self.take(4 * n)))


def read_material(r):
    if r.u32() != 0x33333333:
        raise ValueError("material magic at %d" % (r.at - 4))
    return {"name": r.name(), "texture": r.name(), "color": r.floats(4)}


def read_mesh(r):
    if r.u32() != 0x44444444:
        raise ValueError("mesh magic at %d" % (r.at - 4))
    vertices, triangles, skin = r.u32(), r.u32(), r.u32()
    material = read_material(r)
    raw = r.take(32 * vertices)
    first = list(struct.unpack_from("<8f", raw, 0)) if vertices else []
    sums = [0.0, 0.0, 0.0]
    for v in range(vertices):
        x, y, z = struct.unpack_from("<3f", raw, 32 * v)
        sums[0] += x
        sums[1] += y
        sums[2] += z
    indices = struct.unpack("<%dH" % (3 * triangles), r.take(6 * triangles))
    if indices and max(indices) >= vertices:
        raise ValueError("index beyond the vertices")
    bone_max = 0
    if skin:
        for v in range(vertices):
            record = r.take(16)
            bone_max = max(bone_max, max(record[12:16]))
    return {"vertices": vertices, "triangles": triangles, "skinned": skin != 0,
            "material": material, "first_vertex": first,
            "max_index": max(indices) if indices else -1, "bone_max": bone_max,
            "position_sum": sums}


def numbers(values):
    return "\t".join("%.9g" % v for v in values)


def read_node(r, depth, lines):
    if r.u32() != 0x22222222:
        raise ValueError("node magic at %d" % (r.at - 4))
    name = r.name()
    matrix = r.floats(16)
    bones, meshes, children = r.u32(), r.u32(), r.u32()
    lines.append("node\t%d\t%s\t%d\t%d\t%d\t%s" % (depth, name, bones, meshes, children, numbers(matrix)))
    for _ in range(bones):
        bone = r.name()
        lines.append("bone\t%s\t%s" % (bone, numbers(r.floats(16))))
    for _ in range(meshes):
        mesh = read_mesh(r)
        if mesh["bone_max"] > bones:
            raise ValueError("bone index beyond the node's bones")
        m = mesh["material"]
        lines.append("mesh\t%d\t%d\t%d\t%s\t%s\t%s\t%d\t%d\t%s\t%s" % (
            mesh["vertices"], mesh["triangles"], 1 if mesh["skinned"] else 0, m["name"], m["texture"],
            numbers(m["color"]), mesh["max_index"], mesh["bone_max"], numbers(mesh["position_sum"]),
            numbers(mesh["first_vertex"])))
    for _ in range(children):
        read_node(r, depth + 1, lines)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    r = Reader(data)
    try:
        if r.u32() != 0x11111111:
            raise ValueError("file magic")
        version = r.u32()
        if version not in (102, 103):
            raise ValueError("version %d" % version)
        flags = r.u32() if version == 103 else 0
        lines = ["file\t%d\t%d\t%d" % (version, flags, len(data))]
        read_node(r, 0, lines)
        if r.at != len(data):
            raise ValueError("%d bytes after the tree" % (len(data) - r.at))
    except (ValueError, struct.error) as error:
        print("ism_reader: %s" % error, file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
