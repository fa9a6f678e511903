#!/usr/bin/env python3
"""Writes the Win32 window's layout table from the Qt Designer form kestrin_u1.ui.

The form is the one source of truth for the places, sizes, texts, tab order and settings of
both windows; the Win32 window is built from the table this script makes of it at build time.

Usage: formlayout.py kestrin_u1.ui output.cpp
"""
import sys
import xml.etree.ElementTree as ET

KINDS = {
    "QLabel": "Label",
    "TJLabel": "LinkLabel",
    "TListBox": "ListBox",
    "QPushButton": "Button",
    "TDirectoryEdit": "FolderField",
    "QCheckBox": "CheckBox",
}


def c_string(text):
    if text is None:
        return "nullptr"
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '\\"':
            out.append("\\" + ch)
        elif 32 <= byte < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def prop(widget, name):
    for p in widget.findall("property"):
        if p.get("name") == name:
            return p
    return None


def string_prop(widget, name):
    p = prop(widget, name)
    if p is None:
        return None
    s = p.find("string")
    return s.text or "" if s is not None else None


def number_prop(widget, name, default=0):
    p = prop(widget, name)
    if p is None:
        return default
    for tag in ("UInt", "number"):
        v = p.find(tag)
        if v is not None:
            return int(v.text)
    v = p.find("bool")
    if v is not None:
        return 1 if v.text == "true" else 0
    return default


def rect(widget):
    r = prop(widget, "geometry").find("rect")
    return [int(r.find(k).text) for k in ("x", "y", "width", "height")]


def text_colour(widget):
    """The label's own text colour from its palette, as 0x00BBGGRR, or -1 for the default."""
    p = prop(widget, "palette")
    if p is None:
        return -1
    colour = p.find("palette/active/colorrole/brush/color")
    red, green, blue = (int(colour.find(k).text) for k in ("red", "green", "blue"))
    return red | green << 8 | blue << 16


def main(ui_path, out_path):
    root = ET.parse(ui_path).getroot()
    form = root.find("widget")
    tabstops = [t.text for t in root.findall("tabstops/tabstop")]
    width, height = rect(form)[2:]
    lines = [
        "// Made at build time by src/win32/formlayout.py from src/gui/kestrin_u1.ui: edit the",
        "// form, not this file.",
        '#include "win32/formlayout.h"',
        "",
        "namespace formlayout {",
        "",
        "const int kClientWidth = %d;" % width,
        "const int kClientHeight = %d;" % height,
        "const char* const kWindowTitle = %s;" % c_string(string_prop(form, "windowTitle")),
        "",
        "const Control kControls[] = {",
    ]
    for widget in form.findall("widget"):
        kind = KINDS[widget.get("class")]
        name = widget.get("name")
        left, top, w, h = rect(widget)
        font = prop(widget, "font")
        family = font.find("font/family").text if font is not None else None
        buddy = prop(widget, "buddy")
        fields = [
            c_string(name),
            "Kind::" + kind,
            str(left), str(top), str(w), str(h),
            c_string(string_prop(widget, "text")),
            str(tabstops.index(name) if name in tabstops else -1),
            "true" if number_prop(widget, "checked") else "false",
            "true" if family == "Arial" else "false",
            "%d" % text_colour(widget),
            c_string(string_prop(widget, "toolTip")),
            c_string(buddy.find("cstring").text if buddy is not None else None),
            "Hover{%du, %du, %du, %du, %du, %s}" % (
                number_prop(widget, "OnMoveBColor"), number_prop(widget, "OffMoveBColor"),
                number_prop(widget, "OnMoveFColor"), number_prop(widget, "OffMoveFColor"),
                number_prop(widget, "OnStyles"),
                "true" if number_prop(widget, "OnEnabled") else "false"),
        ]
        lines.append("    {" + ", ".join(fields) + "},")
    lines += ["};", "const std::size_t kControlCount = sizeof kControls / sizeof kControls[0];",
              "", "const MenuItem kPopupItems[] = {"]
    for action in form.findall("action"):
        lines.append("    {%s, %s}," % (c_string(action.get("name")),
                                        c_string(string_prop(action, "text"))))
    lines += ["};",
              "const std::size_t kPopupItemCount = sizeof kPopupItems / sizeof kPopupItems[0];",
              "", "} // namespace formlayout", ""]
    with open(out_path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
