#!/usr/bin/python3
"""The notices file is a valid machine-readable copyright file (Debian's DEP-5
format, read strictly by python3-debian): Pagora's own paragraph comes first
and carries the text of LICENSE, every licence a paragraph names has its text,
and no licence text stands there unused.

Usage: check_copyright.py COPYRIGHT_FILE LICENSE_FILE
"""
import re
import sys

from debian.copyright import Copyright


def names_in(synopsis):
    """The licence names of an expression such as "A and B or C with X exception"."""
    names = []
    for term in re.split(r"\s+(?:and|or)\s+", synopsis.strip()):
        base, _, exception = term.partition(" with ")
        names.append(base.strip())
        if exception:
            names.append(re.sub(r"\s+exception$", "", exception.strip()))
    return names


def main(copyright_path, license_path):
    failures = []
    with open(copyright_path, encoding="utf-8") as f:
        notices = Copyright(f, strict=True)

    files = list(notices.all_files_paragraphs())
    texts = {p.license.synopsis: p.license.text for p in notices.all_license_paragraphs()}
    if not files or files[0].files != ("*",):
        failures.append("the first Files paragraph is not Pagora's own (Files: *)")
    elif files[0].license.synopsis != "Expat":
        failures.append("Pagora's own paragraph is not under the MIT (Expat) licence")
    else:
        with open(license_path, encoding="utf-8") as f:
            license_text = f.read()
        body = license_text[license_text.index("Permission is hereby granted"):]
        if " ".join(texts.get("Expat", "").split()) != " ".join(body.split()):
            failures.append("the Expat text differs from LICENSE")

    used = set()
    for paragraph in files:
        if not paragraph.copyright.strip():
            failures.append(f"Files: {' '.join(paragraph.files)} has no Copyright")
        for name in names_in(paragraph.license.synopsis):
            used.add(name)
            if name not in texts and not paragraph.license.text.strip():
                failures.append(f"Files: {' '.join(paragraph.files)}: no text for {name}")
    for name in sorted(set(texts) - used):
        failures.append(f"licence text {name} is used by no Files paragraph")

    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print(f"copyright ok: {len(files)} Files paragraphs, {len(texts)} licence texts")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
