#!/usr/bin/env python3
"""Writes sample.pdf: one 360 x 240 pt page with filled and stroked shapes in
color and a line of Helvetica text. The cross-reference offsets are computed
here, so the file is exact without any repair."""
import os

content = b"""% background band
0.93 0.95 1 rg
0 180 360 60 re f
% red filled rectangle with a dark outline
0.85 0.1 0.1 rg 0.2 0 0 RG 2 w
30 40 90 70 re B
% green triangle, filled only
0.1 0.65 0.2 rg
150 40 m 230 40 l 190 120 l h f
% blue stroked circle (four Bezier arcs), thick line
0 0.3 0.85 RG 5 w
325 75 m
325 94.33 309.33 110 290 110 c
270.67 110 255 94.33 255 75 c
255 55.67 270.67 40 290 40 c
309.33 40 325 55.67 325 75 c
S
% orange dashed line with round caps
1 0.55 0 RG 3 w 1 J [8 6] 0 d
30 140 m 330 140 l S
% one line of text
BT
/F1 20 Tf
0.1 0.1 0.3 rg
30 200 Td
(tavrel sample: Helvetica 20 pt) Tj
ET
"""

objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 360 240] "
    b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
]

out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, start=1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample.pdf")
with open(path, "wb") as f:
    f.write(out)
