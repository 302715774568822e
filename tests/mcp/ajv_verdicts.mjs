// Compiles input schemas with the JSON Schema validator that the MCP client SDK brings and
// gives its verdict on a table of calls. Reads one JSON file:
//   {"schemas": {tool: schema}, "listed": [schema], "cases": [{"tool", "arguments"}]}
// and writes {"compiled", "listed", "verdicts": [true when the call passes]} to standard output.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [modules, input] = process.argv.slice(2);
const require = createRequire(`${modules}/`);
const Ajv = require('ajv').default ?? require('ajv');

const job = JSON.parse(readFileSync(input, 'utf8'));
const ajv = new Ajv({ strict: false, allErrors: false });
const validators = {};
for (const [tool, schema] of Object.entries(job.schemas)) validators[tool] = ajv.compile(schema);
let listed = 0;
for (const schema of job.listed) {
  new Ajv({ strict: false }).compile(schema);
  listed += 1;
}
const verdicts = job.cases.map((c) => validators[c.tool](c.arguments ?? {}));
process.stdout.write(JSON.stringify({ compiled: Object.keys(validators).length, listed, verdicts }));
