#!/usr/bin/env python3
"""Checks the includes of every layer against the rules written beside its target in CMake.

A layer may include its own files and those of the layers it allows (and theirs in turn), and
only the Qt modules it names. The layers file holds one line a layer, tab-separated:
target, its folders, the targets it allows, its Qt modules ("*" for any) and the headers some
of its files may not include ("glob=header glob", the first on the path from the tree's root;
a file may still include its own class's header); lists are comma-separated, "-" when empty. Exit status 1 lists every include that breaks a rule.
"""

import argparse
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = ('.h', '.hpp', '.cpp', '.cc', '.cxx')


def read_layers(path):
    layers = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            target, dirs, allows, qt, forbids = (line.split('\t') + ['-'])[:5]
            split = lambda s: [] if s == '-' else s.split(',')
            layers[target] = {'dirs': split(dirs), 'allows': split(allows), 'qt': split(qt),
                              'forbids': [tuple(rule.split('=', 1)) for rule in split(forbids)]}
    return layers


def owner(path, layers):
    """The layer whose folder is the longest prefix of path, or None."""
    best, best_len = None, -1
    for target, layer in layers.items():
        for d in layer['dirs']:
            if (path == d or path.startswith(d + '/')) and len(d) > best_len:
                best, best_len = target, len(d)
    return best


def own_class(path, header):
    """A class's files may include its header: EditorPaneHistory.cpp that of EditorPane."""
    stem = lambda p: os.path.splitext(os.path.basename(p))[0]
    return stem(path).startswith(stem(header))


def reachable(target, layers):
    seen, todo = set(), [target]
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        todo.extend(layers.get(t, {}).get('allows', []))
    return seen


class QtModules:
    """Which Qt modules ship a header, from the Qt include folder itself."""

    def __init__(self, root):
        self.modules = {}
        for name in sorted(os.listdir(root)):
            folder = os.path.join(root, name)
            if name.startswith('Qt') and os.path.isdir(folder):
                for header in os.listdir(folder):
                    self.modules.setdefault(header, set()).add(name)

    def of(self, header):
        if '/' in header:
            module = header.split('/', 1)[0]
            return {module} if module.startswith('Qt') else set()
        return self.modules.get(header, set())


def check(source, layers, qt):
    problems = []
    for target, layer in sorted(layers.items()):
        allowed = reachable(target, layers)
        modules = {'Qt' + m for m in layer['qt']}
        for d in layer['dirs']:
            for folder, _, files in os.walk(os.path.join(source, d)):
                for name in sorted(files):
                    if not name.endswith(SOURCES):
                        continue
                    full = os.path.join(folder, name)
                    rel = os.path.relpath(full, source)
                    if owner(rel, layers) != target:
                        continue  # a sub-folder with a layer of its own
                    with open(full, encoding='utf-8', errors='replace') as f:
                        for number, text in enumerate(f, 1):
                            m = INCLUDE.match(text)
                            if not m:
                                continue
                            kind, header = m.groups()
                            where = f'{rel}:{number}'
                            if kind == '"':
                                used = owner(header, layers)
                                forbidden = [g for g, h in layer['forbids']
                                             if fnmatch.fnmatch(header, h) and fnmatch.fnmatch(rel, g)
                                             and not own_class(rel, header)]
                                if forbidden:
                                    problems.append(f'{where}: {rel} may not include "{header}" '
                                                    f'({forbidden[0]})')
                                elif used not in allowed:
                                    problems.append(f'{where}: {target} includes "{header}" '
                                                    f'({used or "outside every layer it may use"})')
                            elif '*' not in layer['qt']:
                                found = qt.of(header)
                                if found and not found & modules:
                                    problems.append(f'{where}: {target} includes <{header}> '
                                                    f'({"/".join(sorted(found))}); it uses '
                                                    f'{", ".join(sorted(modules))} only')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--source', required=True, help='the tree to check')
    parser.add_argument('--layers', required=True, help='the layers file CMake writes')
    parser.add_argument('--qt-include', required=True, help="Qt's include folder")
    args = parser.parse_args()
    problems = check(args.source, read_layers(args.layers), QtModules(args.qt_include))
    for p in problems:
        print(p)
    print(f'{len(problems)} include(s) break the layer rules' if problems else 'layers clean')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
