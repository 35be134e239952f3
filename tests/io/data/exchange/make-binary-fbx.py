#!/usr/bin/env python3
"""Writes cube-binary.fbx: a binary FBX 7.4 file of one cube (six quads, a
material, UVs and normals) built from the public descriptions of the
format: a header, nested records of typed properties (arrays raw or
zlib-packed) each list closed by a zero record, and the footer."""
import struct
import sys
import zlib


def prop(kind, value):
    if kind in 'CYIFDL':
        fmt = {'C': '<?', 'Y': '<h', 'I': '<i', 'F': '<f', 'D': '<d', 'L': '<q'}[kind]
        return kind.encode() + struct.pack(fmt, value)
    if kind in 'SR':
        data = value.encode() if isinstance(value, str) else value
        return kind.encode() + struct.pack('<I', len(data)) + data
    # arrays: (values, packed)
    values, packed = value
    fmt = {'f': 'f', 'd': 'd', 'l': 'q', 'i': 'i', 'b': '?'}[kind]
    raw = struct.pack('<%d%s' % (len(values), fmt), *values)
    if packed:
        data = zlib.compress(raw)
        return kind.encode() + struct.pack('<III', len(values), 1, len(data)) + data
    return kind.encode() + struct.pack('<III', len(values), 0, len(raw)) + raw


class Node:
    def __init__(self, name, props=(), children=()):
        self.name, self.props, self.children = name, list(props), list(children)

    def encode(self, offset):
        properties = b''.join(prop(k, v) for k, v in self.props)
        head = 13 + len(self.name)
        body = b''
        if self.children:
            at = offset + head + len(properties)
            for child in self.children:
                data = child.encode(at)
                body += data
                at += len(data)
            body += b'\0' * 13
        end = offset + head + len(properties) + len(body)
        return (struct.pack('<IIIB', end, len(self.props), len(properties), len(self.name)) + self.name.encode()
                + properties + body)


def p70(*entries):
    return Node('Properties70', children=[Node('P', e) for e in entries])


def cube():
    points = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    vertices = [float(c) for p in points for c in p]
    index = []
    for q in quads:
        index += [q[0], q[1], q[2], -q[3] - 1]
    uv = [0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0.0, 1.0]
    uv_index = [0, 1, 2, 3] * 6
    normals = []
    for q in quads:
        a, b, c = (points[q[0]], points[q[1]], points[q[2]])
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        length = sum(x * x for x in n) ** 0.5
        normals += [x / length for x in n] * 4
    return vertices, index, uv, uv_index, normals


def document():
    vertices, index, uv, uv_index, normals = cube()
    geometry, model, material = 1001, 1002, 1003
    return [
        Node('FBXHeaderExtension', children=[
            Node('FBXHeaderVersion', [('I', 1003)]),
            Node('FBXVersion', [('I', 7400)]),
            Node('Creator', [('S', 'make-binary-fbx.py')]),
        ]),
        Node('GlobalSettings', children=[
            Node('Version', [('I', 1000)]),
            p70([('S', 'UpAxis'), ('S', 'int'), ('S', 'Integer'), ('S', ''), ('I', 1)],
                [('S', 'UpAxisSign'), ('S', 'int'), ('S', 'Integer'), ('S', ''), ('I', 1)],
                [('S', 'UnitScaleFactor'), ('S', 'double'), ('S', 'Number'), ('S', ''), ('D', 1.0)]),
        ]),
        Node('Objects', children=[
            Node('Geometry', [('L', geometry), ('S', b'Cube\0\x01Geometry'), ('S', 'Mesh')], [
                Node('Vertices', [('d', (vertices, False))]),
                Node('PolygonVertexIndex', [('i', (index, True))]),
                Node('GeometryVersion', [('I', 124)]),
                Node('LayerElementNormal', [('I', 0)], [
                    Node('Version', [('I', 101)]),
                    Node('Name', [('S', '')]),
                    Node('MappingInformationType', [('S', 'ByPolygonVertex')]),
                    Node('ReferenceInformationType', [('S', 'Direct')]),
                    Node('Normals', [('d', (normals, True))]),
                ]),
                Node('LayerElementUV', [('I', 0)], [
                    Node('Version', [('I', 101)]),
                    Node('Name', [('S', 'UVMap')]),
                    Node('MappingInformationType', [('S', 'ByPolygonVertex')]),
                    Node('ReferenceInformationType', [('S', 'IndexToDirect')]),
                    Node('UV', [('d', (uv, False))]),
                    Node('UVIndex', [('i', (uv_index, False))]),
                ]),
                Node('LayerElementMaterial', [('I', 0)], [
                    Node('Version', [('I', 101)]),
                    Node('Name', [('S', '')]),
                    Node('MappingInformationType', [('S', 'AllSame')]),
                    Node('ReferenceInformationType', [('S', 'IndexToDirect')]),
                    Node('Materials', [('i', ([0], False))]),
                ]),
                Node('Layer', [('I', 0)], [
                    Node('Version', [('I', 100)]),
                    Node('LayerElement', children=[Node('Type', [('S', 'LayerElementNormal')]),
                                                   Node('TypedIndex', [('I', 0)])]),
                    Node('LayerElement', children=[Node('Type', [('S', 'LayerElementUV')]),
                                                   Node('TypedIndex', [('I', 0)])]),
                    Node('LayerElement', children=[Node('Type', [('S', 'LayerElementMaterial')]),
                                                   Node('TypedIndex', [('I', 0)])]),
                ]),
            ]),
            Node('Model', [('L', model), ('S', b'Cube\0\x01Model'), ('S', 'Mesh')], [
                Node('Version', [('I', 232)]),
                p70([('S', 'Lcl Translation'), ('S', 'Lcl Translation'), ('S', ''), ('S', 'A'),
                     ('D', 2.0), ('D', 0.0), ('D', 0.0)]),
                Node('Shading', [('C', True)]),
                Node('Culling', [('S', 'CullingOff')]),
            ]),
            Node('Material', [('L', material), ('S', b'red\0\x01Material'), ('S', '')], [
                Node('Version', [('I', 102)]),
                Node('ShadingModel', [('S', 'phong')]),
                Node('MultiLayer', [('I', 0)]),
                p70([('S', 'DiffuseColor'), ('S', 'Color'), ('S', ''), ('S', 'A'),
                     ('D', 1.0), ('D', 0.0), ('D', 0.0)]),
            ]),
        ]),
        Node('Connections', children=[
            Node('C', [('S', 'OO'), ('L', model), ('L', 0)]),
            Node('C', [('S', 'OO'), ('L', geometry), ('L', model)]),
            Node('C', [('S', 'OO'), ('L', material), ('L', model)]),
        ]),
    ]


def main(path):
    data = b'Kaydara FBX Binary  \0\x1a\0' + struct.pack('<I', 7400)
    for node in document():
        data += node.encode(len(data))
    data += b'\0' * 13
    # the footer: a 16-byte code, padding to 16, the version, 120 zeros, a closing code
    data += bytes([0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66, 0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e])
    data += b'\0' * 4
    data += b'\0' * ((16 - len(data) % 16) % 16)
    data += struct.pack('<I', 7400) + b'\0' * 120
    data += bytes([0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e, 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b])
    with open(path, 'wb') as out:
        out.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'cube-binary.fbx')
