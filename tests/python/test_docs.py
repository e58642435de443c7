"""The examples in the package's docstrings, which help() shows, run as
they are written (those that need an installed package or a cluster
aside)."""

import doctest

import numpy as np
import pandas as pd
import pytest

import kelv
import kelv._hosts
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
