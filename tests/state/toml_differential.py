#!/usr/bin/env python3
"""Differential test of the TOML reader against Python's tomllib (TOML 1.0).

Runs the case generator, which prints every generated text our reader accepts together with a
description of the table it read, and checks that tomllib accepts the same text with the same
values. Decimals are compared by Decimal.as_tuple() (sign, digits, exponent): Decimal equality would
treat 2.50 and 2.5, or -0.0 and 0.0, as equal.

Usage: toml_differential.py <case generator> <seed> <documents of each sort>
       toml_differential.py <case generator> --files <file>...
"""
import decimal
import subprocess
import sys
import tomllib


def describe(value):
    if isinstance(value, bool):
        return "b1" if value else "b0"
    if isinstance(value, int):
        return "i%d" % value
    if isinstance(value, decimal.Decimal):
        sign, digits, exponent = value.as_tuple()
        return "d%d:%s:%d" % (sign, "".join(str(d) for d in digits), exponent)
    if isinstance(value, str):
        return "s" + value.encode("utf-8").hex()
    if isinstance(value, list):
        return "[" + ",".join(describe(v) for v in value) + "]"
    if isinstance(value, dict):
        keys = sorted(value, key=lambda k: k.encode("utf-8"))
        return "{" + ",".join("s" + k.encode("utf-8").hex() + ":" + describe(value[k]) for k in keys) + "}"
    raise TypeError("unexpected value %r" % (value,))


def main():
    run = subprocess.run(sys.argv[1:], check=True, capture_output=True, text=True)
    print(run.stderr.strip(), flush=True)

    checked = 0
    failures = []
    for line in run.stdout.splitlines():
        text_hex, ours = line.split("\t")
        text = bytes.fromhex(text_hex).decode("utf-8")
        try:
            theirs = describe(tomllib.loads(text, parse_float=decimal.Decimal))
        except tomllib.TOMLDecodeError as error:
            failures.append("tomllib refuses (%s):\n%r" % (error, text))
            checked += 1
            continue
        if theirs != ours:
            failures.append("values differ:\n%r\nours:    %s\ntomllib: %s" % (text, ours, theirs))
        checked += 1

    for failure in failures[:20]:
        print(failure + "\n")
    print("%d accepted texts compared, %d differences" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
