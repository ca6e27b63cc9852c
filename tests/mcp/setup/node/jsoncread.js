#!/usr/bin/env node
// Reads JSON with comments and trailing commas (as Zed writes its settings)
// with Microsoft's jsonc-parser and prints the document as JSON.
// Exits 1 naming the first parse error and its offset.
'use strict';
const fs = require('fs');
const { parse, printParseErrorCode } = require('jsonc-parser');

const text = fs.readFileSync(process.argv[2], 'utf8');
const errors = [];
const doc = parse(text, errors, { allowTrailingComma: true, disallowComments: false, allowEmptyContent: false });
if (errors.length > 0) {
  process.stderr.write(`${printParseErrorCode(errors[0].error)} at offset ${errors[0].offset}`);
  process.exit(1);
}
process.stdout.write(JSON.stringify(doc));
