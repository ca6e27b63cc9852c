#!/usr/bin/env node
// Reads a TOML file with smol-toml and prints it as JSON (dates as ISO text).
// Exits 1 with the parser's message when the file is not valid TOML.
'use strict';
const fs = require('fs');
const { parse } = require('smol-toml');

try {
  const doc = parse(fs.readFileSync(process.argv[2], 'utf8'));
  process.stdout.write(JSON.stringify(doc, (k, v) => (typeof v === 'bigint' ? v.toString() : v)));
} catch (e) {
  process.stderr.write(String(e && e.message ? e.message : e));
  process.exit(1);
}
