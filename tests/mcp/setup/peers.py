#!/usr/bin/env python3
"""Reads client configuration files back with Python's own parsers.

  peers.py json FILE   -> the document as canonical JSON (sorted keys)
  peers.py toml FILE   -> the TOML document (tomllib) as canonical JSON

Exits 1 with the parser's message when the file does not parse.
"""
import datetime
import json
import sys


def canonical(obj):
    def default(v):
        if isinstance(v, (datetime.date, datetime.time, datetime.datetime)):
            return v.isoformat()
        raise TypeError(type(v))
    return json.dumps(obj, sort_keys=True, default=default, ensure_ascii=False)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    try:
        if kind == "json":
            with open(path, "rb") as f:
                doc = json.load(f)
        else:
            import tomllib
            with open(path, "rb") as f:
                doc = tomllib.load(f)
    except Exception as e:  # the parser's own message is the point
        sys.stderr.write(f"{type(e).__name__}: {e}")
        return 1
    sys.stdout.write(canonical(doc))
    return 0


if __name__ == "__main__":
    sys.exit(main())
