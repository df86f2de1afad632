#!/usr/bin/env python3
"""Copies the predefined CMaps and generates the CID-to-Unicode files from the
Adobe cmap-resources data (the character collections' CMap folders and their
cid2code.txt tables).

    resources/gen_resources.py PATH/TO/cmap-resources

writes resources/cmap-resources/<collection>/<CMap name> (copies, with the
license and source note) and resources/cidToUnicode/<collection>.cidToUnicode
(line n: the hexadecimal Unicode value of CID n, 0000 when it has none). The
outputs are committed; the build never runs this script.
"""
import os, shutil, sys

# Collection folder -> (collection name, preferred cid2code columns).
COLLECTIONS = {
    "Adobe-Japan1-7": ("Adobe-Japan1", ["UniJIS-UCS2", "UniJIS-UTF32", "UniJIS2004-UTF32"]),
    "Adobe-GB1-6": ("Adobe-GB1", ["UniGB-UCS2", "UniGB-UTF32"]),
    "Adobe-CNS1-7": ("Adobe-CNS1", ["UniCNS-UCS2", "UniCNS-UTF32"]),
    "Adobe-Korea1-2": ("Adobe-Korea1", ["UniKS-UCS2", "UniKS-UTF32"]),
    "Adobe-Identity-0": ("Adobe-Identity", []),
}


def first_value(cell):
    """The first code point of a cid2code cell ('*' = none; 'v' marks vertical forms)."""
    if cell in ("", "*"):
        return None
    value = cell.split(",")[0].rstrip("v")
    try:
        return int(value, 16)
    except ValueError:
        return None


def cid_to_unicode(table_path, columns):
    rows = {}
    header = None
    with open(table_path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#") or not line:
                continue
            cells = line.split("\t")
            if header is None:
                header = cells
                indexes = [header.index(c) for c in columns if c in header]
                continue
            cid = int(cells[0])
            u = None
            for i in indexes:
                u = first_value(cells[i]) if i < len(cells) else None
                if u is not None:
                    break
            rows[cid] = u or 0
    top = max(rows)
    return ["%04X" % rows.get(cid, 0) for cid in range(top + 1)]


def main():
    src = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    out_cmaps = os.path.join(here, "cmap-resources")
    out_c2u = os.path.join(here, "cidToUnicode")
    os.makedirs(out_c2u, exist_ok=True)
    for folder, (collection, columns) in COLLECTIONS.items():
        cmap_dir = os.path.join(src, folder, "CMap")
        target = os.path.join(out_cmaps, collection)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(cmap_dir, target)
        table = os.path.join(src, folder, "cid2code.txt")
        if columns and os.path.exists(table):
            lines = cid_to_unicode(table, columns)
            with open(os.path.join(out_c2u, collection + ".cidToUnicode"), "w") as f:
                f.write("\n".join(lines) + "\n")
    for name in ("LICENSE.md", "SOURCE.txt"):
        shutil.copy(os.path.join(src, name), os.path.join(out_cmaps, name))


if __name__ == "__main__":
    main()
