#!/usr/bin/env node
// Checks an MCP tool catalogue (the JSON array of "tools/list") with ajv, a
// JSON Schema implementation nobody here wrote:
//   - every tool has a non-empty name and description and an "inputSchema"
//     whose "type" is "object";
//   - every "inputSchema" compiles (strict mode off: tool schemas may carry
//     annotations ajv does not know);
//   - at every level, each name of "required" is a key of "properties";
//   - every "default" and every "enum" member validates against the schema
//     that declares it.
// Usage: node check-tool-schemas.js <catalogue.json>
// Prints one line per fault and "N tools checked, M faults"; exits 1 on any.
'use strict';

const fs = require('fs');
const Ajv = require('ajv');

const file = process.argv[2];
if (!file) {
  console.error('usage: check-tool-schemas.js <catalogue.json>');
  process.exit(2);
}

let tools;
try {
  tools = JSON.parse(fs.readFileSync(file, 'utf8'));
} catch (e) {
  console.error(`cannot read ${file}: ${e.message}`);
  process.exit(2);
}
if (!Array.isArray(tools)) {
  console.error(`${file}: the catalogue is not a JSON array`);
  process.exit(2);
}

const ajv = new Ajv({ strict: false, allErrors: true });
const faults = [];
const seen = new Set();

function isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// The schema without its own "default" and "enum", so a value is checked
// against the type and constraints alone.
function bare(schema) {
  const copy = Object.assign({}, schema);
  delete copy.default;
  delete copy.enum;
  return copy;
}

function checkValue(where, schema, value, what) {
  let validate;
  try {
    validate = ajv.compile(bare(schema));
  } catch (e) {
    faults.push(`${where}: schema does not compile: ${e.message}`);
    return;
  }
  if (!validate(value)) {
    faults.push(`${where}: ${what} ${JSON.stringify(value)} does not fit its schema: ` +
                ajv.errorsText(validate.errors));
  }
}

function walk(where, schema) {
  if (!isObject(schema))
    return;
  if (schema.required !== undefined) {
    if (!Array.isArray(schema.required)) {
      faults.push(`${where}: "required" is not an array`);
    } else {
      const props = isObject(schema.properties) ? schema.properties : {};
      for (const name of schema.required) {
        if (typeof name !== 'string' || !Object.prototype.hasOwnProperty.call(props, name))
          faults.push(`${where}: required "${name}" is not a property`);
      }
    }
  }
  if (schema.default !== undefined)
    checkValue(where, schema, schema.default, 'default');
  if (schema.enum !== undefined) {
    if (!Array.isArray(schema.enum) || schema.enum.length === 0)
      faults.push(`${where}: "enum" is not a non-empty array`);
    else
      for (const v of schema.enum) checkValue(where, schema, v, 'enum member');
  }
  if (isObject(schema.properties)) {
    for (const [k, v] of Object.entries(schema.properties)) walk(`${where}.properties.${k}`, v);
  }
  if (isObject(schema.items))
    walk(`${where}.items`, schema.items);
  else if (Array.isArray(schema.items))
    schema.items.forEach((s, i) => walk(`${where}.items[${i}]`, s));
  for (const key of ['anyOf', 'oneOf', 'allOf']) {
    if (Array.isArray(schema[key]))
      schema[key].forEach((s, i) => walk(`${where}.${key}[${i}]`, s));
  }
  if (isObject(schema.additionalProperties))
    walk(`${where}.additionalProperties`, schema.additionalProperties);
}

tools.forEach((tool, index) => {
  const name = isObject(tool) && typeof tool.name === 'string' ? tool.name : `#${index}`;
  if (!isObject(tool)) {
    faults.push(`${name}: not an object`);
    return;
  }
  if (typeof tool.name !== 'string' || tool.name === '')
    faults.push(`${name}: no name`);
  else if (seen.has(tool.name))
    faults.push(`${name}: listed twice`);
  seen.add(tool.name);
  if (typeof tool.description !== 'string' || tool.description.trim() === '')
    faults.push(`${name}: no description`);
  const schema = tool.inputSchema;
  if (!isObject(schema)) {
    faults.push(`${name}: no inputSchema object`);
    return;
  }
  if (schema.type !== 'object')
    faults.push(`${name}: inputSchema type is ${JSON.stringify(schema.type)}, not "object"`);
  try {
    ajv.compile(schema);
  } catch (e) {
    faults.push(`${name}: inputSchema does not compile: ${e.message}`);
  }
  walk(name, schema);
});

for (const f of faults) console.log(f);
console.log(`${tools.length} tools checked, ${faults.length} faults`);
process.exit(faults.length === 0 ? 0 : 1);
