#!/usr/bin/python3
"""Prints the cases that failed in the GoogleTest reports (XML) of a folder,
one a line, as PROGRAM: SUITE.CASE, for programs that ran whole as one test."""

import pathlib
import sys
import xml.etree.ElementTree as ElementTree

for report in sorted(pathlib.Path(sys.argv[1]).glob("*.xml")):
    try:
        cases = ElementTree.parse(report).iter("testcase")
    except ElementTree.ParseError as error:
        print(f"{report.stem}: its report cannot be read ({error})")
        continue
    for case in cases:
        if case.find("failure") is not None:
            print(f"{report.stem}: {case.get('classname')}.{case.get('name')}")
