#!/usr/bin/env python3
"""Writes the binding guard's two data files from Markdown binding tables.

Usage: tools/extract-binding-tables.py <text.md> [<output folder>]

The output folder defaults to Tests/Mono/EngineApi/BindingTables. Two files
are written there:

  binding-names.txt    every binding name in the first column of the text's
                       binding tables (tables whose first heading is
                       "Binding"), one "Namespace.Class::method" per line in
                       the order of the text. A cell naming two methods,
                       "`A.B::get_x` / `get_y`", gives both, the second under
                       the cell's class.
  binding-classes.txt  the class list of the registration paragraph (the one
                       that says how many bindings belong to how many managed
                       classes), one "Namespace.Class count" per line in the
                       paragraph's order, then "total <bindings> <classes>"
                       with the two figures the paragraph states.

The two come from different places of the text, so the guard that reads them
can check one against the other. Running the script again on the same text
writes the same bytes.
"""

import os
import re
import sys

NAMESPACE = "OrvexEngine"


def binding_names(lines):
    names = []
    heading = None
    for line in lines:
        if not line.startswith("|"):
            heading = None
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if heading is None:
            heading = cells[0]
            continue
        if heading != "Binding" or set(cells[0]) <= set("-: "):
            continue
        quoted = re.findall(r"`([^`]*)`", cells[0])
        if not quoted or "::" not in quoted[0]:
            continue
        owner = quoted[0].split("::", 1)[0]
        for name in quoted:
            names.append(name if "::" in name else owner + "::" + name)
    return names


def class_counts(text):
    match = re.search(
        r"The (\d+) bindings belong to (\d+) managed classes of namespace `([\w.]+)`[^:]*:(.*?)\.\s*$",
        text,
        re.MULTILINE,
    )
    if match is None:
        raise SystemExit("no paragraph says how many bindings belong to how many classes")
    total, classes, namespace, listing = int(match.group(1)), int(match.group(2)), match.group(3), match.group(4)
    counts = []
    for name, count in re.findall(r"([A-Za-z][\w.]*) \((\d+),", listing):
        counts.append((namespace + "." + name, int(count)))
    return counts, total, classes


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit(__doc__)
    with open(argv[1], encoding="utf-8") as source:
        text = source.read()
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[2] if len(argv) == 3 else os.path.join(here, "..", "Tests", "Mono", "EngineApi", "BindingTables")
    os.makedirs(folder, exist_ok=True)
    names = binding_names(text.split("\n"))
    counts, total, classes = class_counts(text)
    with open(os.path.join(folder, "binding-names.txt"), "w", encoding="utf-8", newline="\n") as out:
        out.writelines(name + "\n" for name in names)
    with open(os.path.join(folder, "binding-classes.txt"), "w", encoding="utf-8", newline="\n") as out:
        out.writelines("%s %d\n" % (name, count) for name, count in counts)
        out.write("total %d %d\n" % (total, classes))
    print("%d names, %d classes" % (len(names), len(counts)))


if __name__ == "__main__":
    main(sys.argv)
