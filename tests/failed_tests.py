#!/usr/bin/python3
"""Prints the tests of a suite that failed, one a line: each CTest test that
failed or did not run for a reason other than its own skip rule, from CTest's
JUnit report, then each case that failed in a GoogleTest program that ran
whole as one test, as PROGRAM: SUITE.CASE, from that program's report.
Usage: failed_tests.py CTEST_REPORT GTEST_REPORTS_FOLDER"""

import pathlib
import sys
import xml.etree.ElementTree as ElementTree


def test_cases(report, name):
    try:
        return list(ElementTree.parse(report).iter("testcase"))
    except (OSError, ElementTree.ParseError) as error:
        print(f"{name}: its report cannot be read ({error})")
        return []


# CTest reports as "notrun" both the tests its SKIP_RETURN_CODE or
# SKIP_REGULAR_EXPRESSION skipped and those it could not start (a program or
# a fixture's setup missing), which it counts as failed.
for case in test_cases(sys.argv[1], "CTest"):
    status = case.get("status")
    skipped = case.find("skipped")
    if status == "fail" or (status == "notrun" and not (
            skipped is not None and skipped.get("message", "").startswith("SKIP_"))):
        print(case.get("name"))

for report in sorted(pathlib.Path(sys.argv[2]).glob("*.xml")):
    for case in test_cases(report, report.stem):
        if case.find("failure") is not None:
            print(f"{report.stem}: {case.get('classname')}.{case.get('name')}")
