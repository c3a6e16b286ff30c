#!/usr/bin/env python3
"""Checks the relative links of the project's Markdown: README.md and docs/*.md.

    python3 tools/check-links.py [FILE.md ...]

Every relative link or image must name a file or folder that exists, and a link with a
#fragment into a Markdown file must name one of its headings (as GitHub makes their anchors) or
an explicit id. Links with a scheme (https:, mailto:) are not followed. Prints one line per
broken link, FILE:LINE: what is wrong, and exits 1 when there is any.
"""

import os
import re
import sys
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target); the target may be <...> and may carry a "title".
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*(<[^>]*>|[^()\s]*(?:\([^()\s]*\)[^()\s]*)*)"
                         r"(?:\s+(?:\"[^\"]*\"|'[^']*'|\([^)]*\)))?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
EXPLICIT_ID = re.compile(r"<a\s[^>]*?(?:name|id)\s*=\s*[\"']([^\"']+)[\"']", re.IGNORECASE)
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def prose_lines(path):
    """(line number, text) of the lines outside fenced code blocks."""
    with open(path, encoding="utf-8") as f:
        fence = None
        for number, line in enumerate(f, start=1):
            match = FENCE.match(line)
            if match:
                if fence is None:
                    fence = match.group(1)
                elif match.group(1) == fence:
                    fence = None
                continue
            if fence is None:
                yield number, line.rstrip("\n")


def heading_text(markdown):
    """A heading's text as rendered: links reduced to their text, code spans to their content."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", markdown)
    text = CODE_SPAN.sub(lambda m: m.group(2), text)
    text = re.sub(r"<[^>]+>", "", text)
    return text


def github_anchor(text):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


_anchor_cache = {}


def anchors_of(path):
    if path not in _anchor_cache:
        anchors = set()
        seen = {}
        for _, line in prose_lines(path):
            anchors.update(EXPLICIT_ID.findall(line))
            match = HEADING.match(line)
            if not match:
                continue
            anchor = github_anchor(heading_text(match.group(2)))
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            anchors.add(anchor if count == 0 else f"{anchor}-{count}")
        _anchor_cache[path] = anchors
    return _anchor_cache[path]


def link_targets(line):
    without_code = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)
    for match in INLINE_LINK.finditer(without_code):
        yield match.group(1)
    match = REFERENCE_DEFINITION.match(without_code)
    if match:
        yield match.group(1)


def check(path):
    problems = []
    folder = os.path.dirname(path)
    for number, line in prose_lines(path):
        for target in link_targets(line):
            target = target.strip("<>")
            if not target or SCHEME.match(target) or target.startswith("//"):
                continue
            file_part, _, fragment = target.partition("#")
            file_part = urllib.parse.unquote(file_part)
            where = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
            shown = os.path.relpath(path)
            if not os.path.exists(where):
                problems.append(f"{shown}:{number}: {target}: no such file or folder")
                continue
            if fragment and where.endswith(".md"):
                anchor = urllib.parse.unquote(fragment)
                if anchor not in anchors_of(where):
                    problems.append(f"{shown}:{number}: {target}: "
                                    f"no heading with the anchor #{anchor} in "
                                    f"{os.path.relpath(where)}")
    return problems


def main(args):
    if args:
        files = [os.path.abspath(a) for a in args]
    else:
        docs = os.path.join(ROOT, "docs")
        files = [os.path.join(ROOT, "README.md")] + sorted(
            os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    problems = []
    links = 0
    for path in files:
        if not os.path.isfile(path):
            problems.append(f"{path}: no such file")
            continue
        problems.extend(check(path))
        links += sum(1 for _, line in prose_lines(path) for _ in link_targets(line))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} broken link(s) in {len(files)} file(s)")
        return 1
    print(f"{links} link(s) in {len(files)} file(s): every relative one resolves")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
