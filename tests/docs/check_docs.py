#!/usr/bin/env python3
"""Checks that keep the documents true to the tree and to the programs.

  check_docs.py links SOURCE_DIR
      Every relative link and image in the Markdown files resolves: the file
      is there, and a #fragment names a heading of the file it points into.
  check_docs.py setup SOURCE_DIR
      The README's first commands are its set-up section's, and each of them
      is a script of the tree that does what its comment says.
  check_docs.py options SOURCE_DIR VIEWER EXPORTER
      The manual pages, --help and the user's documents agree on the options
      and on the exit statuses.

Each prints what is wrong, one line a fault, and exits with 1 when anything
is.
"""

import os
import re
import subprocess
import sys

FAULTS = []


def fault(text):
    FAULTS.append(text)


def markdown_files(root):
    skip = {".git", "third_party"}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        if top in skip or top.startswith("build"):
            dirs[:] = []
            continue
        for name in files:
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def strip_code(text):
    """The text without fenced blocks and inline code, where brackets are not links."""
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    return re.sub(r"`[^`\n]*`", "", text)


def slug(heading):
    """The anchor a heading gets on the usual Markdown hosts."""
    heading = re.sub(r"`", "", heading.strip().lower())
    heading = re.sub(r"[^\w\- ]", "", heading)
    return heading.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"^```.*?^```", "", f.read(), flags=re.S | re.M)
    found = set()
    for line in text.splitlines():
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if m:
            found.add(slug(m.group(1)))
    return found


def check_links(root):
    link = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
    checked = 0
    for path in markdown_files(root):
        with open(path, encoding="utf-8") as f:
            text = strip_code(f.read())
        for target in link.findall(text):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # an address, not a file of the tree
            checked += 1
            where = os.path.relpath(path, root)
            file_part, _, fragment = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            if not os.path.exists(dest):
                fault(f"{where}: {target} does not resolve")
                continue
            if fragment and dest.endswith(".md") and fragment not in anchors(dest):
                fault(f"{where}: {target}: no heading gives #{fragment}")
    if checked == 0:
        fault("no relative links found: the search is broken")


def code_blocks(text):
    return re.findall(r"^```[^\n]*\n(.*?)^```", text, flags=re.S | re.M)


def section(text, heading_pattern):
    m = re.search(r"^##\s+" + heading_pattern + r".*?$(.*?)(?=^##\s|\Z)", text, flags=re.S | re.M)
    return m.group(1) if m else None


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def check_setup(root):
    readme = read(os.path.join(root, "README.md"))
    setup = section(readme, r"Try it on a fresh Debian 12")
    if setup is None:
        fault("README.md has no section 'Try it on a fresh Debian 12'")
        return
    blocks = code_blocks(setup)
    if not blocks:
        fault("the README's set-up section holds no commands")
        return
    first = code_blocks(readme)[0]
    if first != blocks[0]:
        fault("the README's first commands are not its set-up section's")
    commands = []
    for line in blocks[0].splitlines():
        command, _, comment = line.partition("#")
        if command.strip():
            commands.append((command.strip(), comment.strip()))
    names = [c for c, _ in commands]
    if names != ["scripts/run.sh", "scripts/test.sh"]:
        fault(f"the README's set-up commands are {names}, not scripts/run.sh and scripts/test.sh")
    # What each comment claims, and the line of the script that does it.
    claims = {
        "install what is missing": r"^scripts/install-deps\.sh\s*$",
        "build": r"^cmake --build build\b",
        "start the viewer on a demo setup": r'VOBIX_REGISTRY_FILE="\$demo/registry\.reg".*\n\s*exec build/ui/vobix-viewer',
        "run every test": r"^ctest --test-dir build\b",
    }
    for command, comment in commands:
        script = os.path.join(root, command)
        if not (os.path.isfile(script) and os.access(script, os.X_OK)):
            fault(f"{command} is not an executable script of the tree")
            continue
        body = read(script)
        said = [c.strip() for c in comment.split(",")]
        for claim in said:
            pattern = claims.get(claim)
            if pattern is None:
                fault(f"{command}: the README says '{claim}', which this check does not know")
            elif not re.search(pattern, body, flags=re.M):
                fault(f"{command} does not {claim} as the README says")
    # The virtual screen's command the README gives is the one run.sh prints.
    run = read(os.path.join(root, "scripts/run.sh"))
    for cmd in re.findall(r"`(xvfb-run [^`]*scripts/run\.sh)`", setup):
        if cmd not in run:
            fault(f"the README's '{cmd}' is not the one scripts/run.sh gives")
    # The folder the README says the scripts build into.
    if "into `build/`" in setup and not all(
            re.search(r"^cmake -S \. -B build\b", read(os.path.join(root, c)), flags=re.M) for c in names):
        fault("the set-up scripts do not all configure ./build as the README says")


def help_options(program):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, check=False).stdout
    if not out:
        fault(f"{program} --help printed nothing")
    opts = set(re.findall(r"(?:^|[\s,\[|])(--?[A-Za-z][A-Za-z0-9-]*)", out))
    # The Qt options --help names only as examples of Qt's own.
    return {o for o in opts if o.startswith("--") or o in ("-h", "-q")}, out


def man_section(page, name):
    text = read(page).replace("\\-", "-")
    m = re.search(r"^\.SH " + name + r"\s*$(.*?)(?=^\.SH |\Z)", text, flags=re.S | re.M)
    return m.group(1) if m else ""


def man_options(page):
    return set(re.findall(r"(?<![A-Za-z0-9-])(--[a-z][a-z0-9-]*|-[hq])\b", man_section(page, "OPTIONS")))


def man_statuses(page):
    # "128 and the signal's number" explains the statuses after a signal.
    text = re.sub(r"128\s*(?:\+|and)", "", man_section(page, "EXIT STATUS"))
    return set(int(n) for n in re.findall(r"(?<![\w.-])(\d{1,3})(?![\w.])", text))


def doc_statuses(text):
    """The statuses of the first table whose head reads 'Exit status' or 'Status'."""
    m = re.search(r"^\|\s*(?:Exit status|Status)\s*\|.*?\n((?:\|.*\n)+)", text, flags=re.M)
    if not m:
        return set()
    found = set()
    for row in m.group(1).splitlines()[1:]:
        first = row.split("|")[1]
        found.update(int(n) for n in re.findall(r"\d+", first))
    return found


def doc_options(text):
    return set(re.findall(r"`(--[a-z][a-z0-9-]*|-[hq])(?=[`\s,])", text))


def compare(what, left_name, left, right_name, right):
    if left - right:
        fault(f"{what}: {', '.join(sorted(map(str, left - right)))} in {left_name} but not in {right_name}")


def check_options(root, viewer, exporter):
    guide = read(os.path.join(root, "docs/user-guide.md"))
    command_line = section(guide, r"The command line") or ""
    export_page = read(os.path.join(root, "docs/vobix-export.md"))
    pages = [
        ("vobix-viewer", viewer, "man/vobix-viewer.1", "docs/user-guide.md (The command line)", command_line),
        ("vobix-export", exporter, "man/vobix-export.1", "docs/vobix-export.md", export_page),
    ]
    for name, program, page, doc_name, doc in pages:
        page_path = os.path.join(root, page)
        helped, help_text = help_options(program)
        manned = man_options(page_path)
        documented = doc_options(doc)
        compare(f"{name} options", "--help", helped, doc_name, documented)
        compare(f"{name} options", page, manned, doc_name, documented)
        compare(f"{name} options", doc_name, documented, page, manned)
        statuses_man = man_statuses(page_path)
        statuses_doc = doc_statuses(doc)
        if not statuses_man or not statuses_doc:
            fault(f"{name}: no exit statuses found in {page} or {doc_name}")
        compare(f"{name} exit statuses", page, statuses_man, doc_name, statuses_doc)
        compare(f"{name} exit statuses", doc_name, statuses_doc, page, statuses_man)
        helped_statuses = set()
        if "Exit status:" in help_text:
            tail = help_text.split("Exit status:", 1)[1]
            helped_statuses = set(int(n) for n in re.findall(r"^\s+(\d+)\s", tail, flags=re.M))
        compare(f"{name} exit statuses", "--help", helped_statuses, doc_name, statuses_doc)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    what, root = argv[1], argv[2]
    if what == "links":
        check_links(root)
    elif what == "setup":
        check_setup(root)
    elif what == "options" and len(argv) == 5:
        check_options(root, argv[3], argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for text in FAULTS:
        print(text, file=sys.stderr)
    if not FAULTS:
        print(f"{what}: all agree")
    return 1 if FAULTS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
