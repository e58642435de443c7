"""The examples in the package's docstrings, which help() shows, run as
they are written (those that need an installed package or a cluster
aside); the extension's stub names its functions and their parameters."""

import ast
import doctest
import os
import re

import numpy as np
import pandas as pd
import pytest

import kelv
import kelv._hosts
import kelv._kelv
import kelv.pandas

DOCUMENTED = [kelv, kelv.format, kelv.formats, kelv.library_version, kelv.names, kelv.Host.formats,
              kelv.Host.charset, kelv.pandas, kelv.pandas.KelvAccessor.format]


@pytest.mark.parametrize("documented", DOCUMENTED, ids=lambda d: d.__name__)
def test_docstring_examples(compiled_locales, documented):
    examples = doctest.DocTestFinder(recurse=False).find(documented, globs={"np": np, "pd": pd, "kelv": kelv})
    assert examples and all(e.examples for e in examples), "no example to run"
    for example in examples:
        runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
        runner.run(example)
        assert runner.summarize(verbose=False).failed == 0


def stub_entries():
    """(owner, name, parameter names) of every function of the extension's
    stub, and the names it declares at the top and in each class."""
    path = os.path.join(os.path.dirname(kelv._kelv.__file__), "_kelv.pyi")
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    functions, declared = [], {None: set()}
    for node in tree.body:
        if isinstance(node, (ast.AnnAssign, ast.FunctionDef, ast.ClassDef)):
            declared[None].add(node.target.id if isinstance(node, ast.AnnAssign) else node.name)
        members = node.body if isinstance(node, ast.ClassDef) else [node]
        owner = node.name if isinstance(node, ast.ClassDef) else None
        declared.setdefault(owner, set())
        for member in members:
            if isinstance(member, ast.FunctionDef):
                declared[owner].add(member.name)
                if not any(getattr(d, "id", "") == "property" for d in member.decorator_list):
                    functions.append((owner, member.name, [a.arg for a in member.args.args]))
    return functions, declared


def test_the_extensions_stub_names_what_it_has():
    functions, declared = stub_entries()
    for owner, names in declared.items():
        found = kelv._kelv if owner is None else getattr(kelv._kelv, owner)
        public = {n for n in dir(found) if not n.startswith("_")}
        assert public == names - {"__init__"}, owner
    for owner, name, parameters in functions:
        found = getattr(kelv._kelv if owner is None else getattr(kelv._kelv, owner), name)
        signature = found.__doc__.splitlines()[0]
        assert re.findall(r"[(,] ?(\w+)(?=: )", signature) == parameters, signature
