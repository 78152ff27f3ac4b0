#!/usr/bin/env python3
# Every C++ block of the documents is a program of examples/, as it stands there: each block
# follows a line "<!-- examples/NAME.cpp -->" naming its file, and must equal that file byte for
# byte. usage: check_documents.py SOURCE_ROOT DOCUMENT...
import re
import sys

root, documents = sys.argv[1], sys.argv[2:]
blocks = []
for document in documents:
    text = open(document, encoding="utf-8").read()
    blocks += re.findall(r"^([^\n]*)\n```cpp\n(.*?)^```$", text, re.M | re.S)
failures = []
for marker, code in blocks:
    named = re.fullmatch(r"<!-- (examples/[\w.-]+\.cpp) -->", marker.strip())
    if not named:
        failures.append("a C++ block without the line naming its example: " + marker)
        continue
    with open(f"{root}/{named.group(1)}", encoding="utf-8") as f:
        if f.read() != code:
            failures.append(f"the block of {named.group(1)} differs from the file")
if not blocks:
    failures.append("no C++ blocks found")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
