#!/usr/bin/env python3
"""Lists the failed tests of a CTest JUnit file, one a line.

failed_tests.py FILE            every failed test
failed_tests.py FILE server     those whose output shows that they reach a
                                real MariaDB or PostgreSQL server
                                (tests/support/server_use.h)
failed_tests.py FILE count      the number of tests in the file
"""
import sys
import xml.etree.ElementTree as ElementTree

SERVER_MARK = "[ server   ] this test reaches a MariaDB or PostgreSQL server"

cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
mode = sys.argv[2] if len(sys.argv) > 2 else "all"
if mode == "count":
    print(sum(1 for _ in cases))
    sys.exit(0)
for case in cases:
    if case.get("status") != "fail":
        continue
    output = case.findtext("system-out") or ""
    if mode == "all" or SERVER_MARK in output:
        print(case.get("name"))
