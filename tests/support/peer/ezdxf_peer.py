#!/usr/bin/env python3
"""A second DXF program for the interchange tests, built on ezdxf.

  ezdxf_peer.py audit FILE    reads FILE and prints the number of audit
                              errors, then one line per error
  ezdxf_peer.py faces FILE    reads FILE and prints one line
                              "face x y z ..." per 3DFACE (a repeated last
                              corner once) and per polyface face, in the
                              file's coordinates, as the peer reader does
  ezdxf_peer.py write FOLDER  writes r12.dxf and r2000.dxf into FOLDER: on
                              layer "Faces" a quad and a triangle 3DFACE, on
                              "Mesh" a pentagon as a polyface of three
                              triangles whose cut edges are invisible, on
                              "Wires" one LINE
"""
import os
import sys

import ezdxf


def audit(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    print(len(auditor.errors))
    for error in auditor.errors:
        print(error.message)


def faces(path):
    doc = ezdxf.readfile(path)
    for entity in doc.modelspace():
        corners = []
        if entity.dxftype() == "3DFACE":
            points = [entity.dxf.get(name) for name in ("vtx0", "vtx1", "vtx2", "vtx3")]
            if points[3] == points[2]:
                points = points[:3]
            corners.append(points)
        elif entity.dxftype() == "POLYLINE" and entity.is_poly_face_mesh:
            for face in entity.faces():
                corners.append([vertex.dxf.location for vertex in face[:-1]])
        for points in corners:
            print("face " + " ".join("%.9g %.9g %.9g" % (p[0], p[1], p[2]) for p in points))


def sample(version, path):
    doc = ezdxf.new(version)
    for name in ("Faces", "Mesh", "Wires"):
        doc.layers.new(name)
    msp = doc.modelspace()
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], dxfattribs={"layer": "Faces"})
    msp.add_3dface([(2, 0, 0), (3, 0, 0), (3, 1, 0), (3, 1, 0)], dxfattribs={"layer": "Faces"})
    p = [(0, 0, 5), (2, 0, 5), (3, 1, 5), (1, 2, 5), (-1, 1, 5)]
    mesh = msp.add_polyface(dxfattribs={"layer": "Mesh"})
    mesh.append_faces([[p[0], p[1], p[2]], [p[0], p[2], p[3]], [p[0], p[3], p[4]]])
    mesh.optimize()
    # the edge after a negative corner is invisible: 3-1, then 1-3 and 4-1,
    # then 1-4
    signs = [(1, 1, -1), (-1, 1, -1), (-1, 1, 1)]
    for face, sign in zip(mesh.faces(), signs):
        record = face[-1]
        for k, name in enumerate(("vtx0", "vtx1", "vtx2")):
            record.dxf.set(name, sign[k] * abs(record.dxf.get(name)))
    msp.add_line((0, 0, 0), (1, 2, 3), dxfattribs={"layer": "Wires"})
    doc.saveas(path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "audit":
        audit(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "faces":
        faces(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "write":
        sample("R12", os.path.join(sys.argv[2], "r12.dxf"))
        sample("R2000", os.path.join(sys.argv[2], "r2000.dxf"))
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
