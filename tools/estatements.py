#!/usr/bin/env python3
"""Writes what the e-financial statements take from the published schemas
JednostkaInna/Mala/MikroWZlotych(1) v1-0:

  - the row templates of the data entry, one file per statement and kind, in
    tools/ekrany/ (installed by the demo tool in \\RV\\EKRANY\\): one line per
    position that carries amounts, "element path;element name;description",
    the description being the schema's documentation of the element;
  - src/statutory/statement_trees.cpp: the element trees the XML writer walks,
    one table per kind and section (name, depth, whether the element carries
    amounts, whether it is one of the alternatives of a choice);
  - src/statutory/pkd_codes.cpp: the PKD codes (PodklasyPKD_Type) that the
    schemas accept for KodPKD.

    tools/estatements.py [SCHEMAS]

SCHEMAS defaults to ../shared/schemas/esf from the repository's root. Run it
again when the schemas change and commit the result."""
import os
import sys
import xml.etree.ElementTree as ET

XSD = "{http://www.w3.org/2001/XMLSchema}"
# The types of a position with the amounts KwotaA and KwotaB.
AMOUNTS = {"dtsf:TKwotyPozycji", "dtsf:TPozycjaSprawozdania"}

# Per kind: its code, its structures' schema and the statements (template file,
# section, the element path above the tree, the schema type, the element of the
# tree's root, or "" for all the type's children).
KINDS = [
    ("Jin", "JednostkaInnaStrukturyDanychSprFin_v1-0.xsd", [
        ("Bilans.csv", 3, "Bilans", "BilansJednostkaInna", "Aktywa"),
        ("Bilans.csv", 4, "Bilans", "BilansJednostkaInna", "Pasywa"),
        ("RZiS_kalk.csv", 5, "RZiS", "RZiSJednostkaInna", "RZiSKalk"),
        ("RZiS_por.csv", 6, "RZiS", "RZiSJednostkaInna", "RZiSPor"),
        ("ZZwK.csv", 7, "ZestZmianWKapitale", "ZestZmianWKapitaleJednostkaInna", ""),
    ]),
    ("Jma", "JednostkaMalaStrukturyDanychSprFin_v1-0.xsd", [
        ("BilansMa.csv", 3, "BilansJednostkaMala", "BilansJednostkaMala", "Aktywa"),
        ("BilansMa.csv", 4, "BilansJednostkaMala", "BilansJednostkaMala", "Pasywa"),
        ("RZiS_kalkMa.csv", 5, "RZiSJednostkaMala", "RZiSJednostkaMala", "RZiSKalk"),
        ("RZiS_porMa.csv", 6, "RZiSJednostkaMala", "RZiSJednostkaMala", "RZiSPor"),
    ]),
    ("Jmi", "JednostkaMikroStrukturyDanychSprFin_v1-0.xsd", [
        ("BilansMi.csv", 3, "BilansJednostkaMikro", "BilansJednostkaMikro", "Aktywa"),
        ("BilansMi.csv", 4, "BilansJednostkaMikro", "BilansJednostkaMikro", "Pasywa"),
        ("RZiSMi.csv", 5, "RZiSJednostkaMikro", "RZiSJednostkaMikro", ""),
    ]),
]
TAX = "InformacjaDodatkowaDotyczacaPodatkuDochodowego"
# The items whose amounts stand directly in RB and RP; the others in Kwota/RB/KwotaA.
PLAIN_TAX_ITEMS = {"P_ID_1", "P_ID_10", "P_ID_11"}


def load(path):
    # The copies of the structures name the signature's namespace with a typo
    # ("xmls:ds"), which an XML parser refuses: read as the official files say.
    with open(path, encoding="utf-8") as f:
        text = f.read().replace(" xmls:ds=", " xmlns:ds=")
    return ET.fromstring(text.encode("utf-8"))


def documentation(el):
    d = el.find(XSD + "annotation/" + XSD + "documentation")
    text = " ".join((d.text or "").split()) if d is not None else ""
    return text.replace(";", ",")


def children(el):
    """The element's own elements, each with whether it is an alternative of a
    choice, and whether the element carries amounts."""
    ct = el.find(XSD + "complexType")
    if ct is None:
        return [], el.get("type") in AMOUNTS
    ext = ct.find(XSD + "complexContent/" + XSD + "extension")
    amounts = ext is not None and ext.get("base") in AMOUNTS
    found = []

    def walk(node, alternative):
        for c in node:
            if c.tag == XSD + "element":
                # The user's own positions are not part of the forms.
                if not c.get("name").startswith("PozycjaUszczegolawiajaca"):
                    found.append((c, alternative))
            elif c.tag == XSD + "sequence":
                walk(c, alternative)
            elif c.tag == XSD + "choice":
                walk(c, True)

    walk(ext if ext is not None else ct, False)
    return found, amounts


def complex_type(root, name):
    for c in root.findall(XSD + "complexType"):
        if c.get("name") == name:
            return c
    sys.exit("no type %s" % name)


def tree(el, depth, path, alternative, rows):
    kids, amounts = children(el)
    name = el.get("name")
    rows.append((depth, name, amounts, alternative, path + "/" + name, documentation(el)))
    for k, alt in kids:
        tree(k, depth + 1, path + "/" + name, alt, rows)


def statement_rows(root, wrapper, type_name, element):
    fake = ET.Element(XSD + "element", {"name": wrapper})
    fake.append(complex_type(root, type_name))
    kids, _ = children(fake)
    rows = []
    for k, alt in kids:
        if element and k.get("name") != element:
            continue
        tree(k, 0, wrapper, alt, rows)
    if not rows:
        sys.exit("%s: no %s" % (type_name, element))
    return rows


def tax_lines(folder):
    root = load(os.path.join(folder, "StrukturyDanychSprFin_v1-0.xsd"))
    items = complex_type(root, "TInformacjaDodatkowaDotyczacaPodatkuDochodowego")
    lines = []
    for el in items.iter(XSD + "element"):
        name = el.get("name")
        path = TAX + "/" + name
        if name not in PLAIN_TAX_ITEMS:
            path += "/Kwota/RB/KwotaA"
        lines.append("%s;%s;%s" % (path, name, documentation(el)))
    if len(lines) != 11:
        sys.exit("the tax information does not hold eleven items")
    return lines


def pkd_codes(folder):
    root = load(os.path.join(folder, "KodyPKD_v2-0E.xsd"))
    for simple in root.iter("{http://www.w3.org/2001/XMLSchema}simpleType"):
        if simple.get("name") == "PodklasyPKD_Type":
            return sorted({e.get("value") for e in simple.iter("{http://www.w3.org/2001/XMLSchema}enumeration")})
    sys.exit("no PodklasyPKD_Type")


HEADER = "; {} - wiersze e-sprawozdania: element;klucz;opis. Zrobione przez tools/estatements.py ze schematu {}."


def write(path, lines, newline="\n"):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(newline.join(lines) + newline)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    top = os.path.dirname(here)
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "..", "shared", "schemas", "esf")
    templates = {}
    tables = []
    for kind, schema, statements in KINDS:
        root = load(os.path.join(folder, schema))
        for file, section, wrapper, type_name, element in statements:
            rows = statement_rows(root, wrapper, type_name, element)
            lines = templates.setdefault(file, [HEADER.format(file, schema)])
            lines += ["%s;%s;%s" % (p, n, d) for _, n, a, _, p, d in rows if a]
            tables.append((kind, section, rows))
    templates["IDDPDEXT.csv"] = [HEADER.format("IDDPDEXT.csv", "StrukturyDanychSprFin_v1-0.xsd")] + tax_lines(folder)
    out = os.path.join(here, "ekrany")
    os.makedirs(out, exist_ok=True)
    for file, lines in templates.items():
        write(os.path.join(out, file), lines)

    cpp = ["// Generated by tools/estatements.py from the e-statement schemas v1-0: do not edit.",
           "// The element trees of the statements, per kind and section, in document order.",
           '#include "statutory/statement_trees.hpp"',
           "",
           "namespace zux::statutory {",
           "",
           "namespace {",
           ""]
    names = []
    for kind, section, rows in tables:
        var = "k%s%d" % (kind, section)
        names.append((kind, section, var))
        cpp.append("constexpr TreeRow %s[] = {" % var)
        for depth, name, amounts, alt, _, _ in rows:
            cpp.append('    {%d, %s, %s, "%s"},' % (depth, "true" if amounts else "false", "true" if alt else "false", name))
        cpp += ["};", ""]
    cpp += ["}  // namespace", "",
            "std::span<const TreeRow> sectionTree(int table, int section) {"]
    for kind, section, var in names:
        table = {"Jmi": 256, "Jma": 257, "Jin": 258}[kind]
        cpp.append("  if (table == %d && section == %d) return %s;" % (table, section, var))
    cpp += ["  return {};", "}", "", "}  // namespace zux::statutory", ""]
    write(os.path.join(top, "src", "statutory", "statement_trees.cpp"), cpp)

    codes = pkd_codes(folder)
    pkd = ["// Generated by tools/estatements.py from KodyPKD_v2-0E.xsd: do not edit.",
           "// The PKD codes (PodklasyPKD_Type) the statements' schemas accept, in order.",
           '#include "statutory/pkd_codes.hpp"',
           "",
           "#include <algorithm>",
           "#include <array>",
           "",
           "namespace zux::statutory {",
           "",
           "namespace {",
           "",
           "constexpr std::array<std::string_view, %d> kCodes = {" % len(codes)]
    for i in range(0, len(codes), 10):
        pkd.append("    " + ", ".join('"%s"' % c for c in codes[i:i + 10]) + ",")
    pkd += ["};",
            "",
            "}  // namespace",
            "",
            "bool knownPkdCode(std::string_view code) { return std::binary_search(kCodes.begin(), kCodes.end(), code); }",
            "",
            "}  // namespace zux::statutory",
            ""]
    write(os.path.join(top, "src", "statutory", "pkd_codes.cpp"), pkd)


if __name__ == "__main__":
    main()
