// Lists a service's models with the official OpenAI client and prints their
// ids as one JSON array: node models.cjs BASE_URL API_KEY
const OpenAI = require("openai");

async function main() {
  const [baseURL, apiKey] = process.argv.slice(2);
  const client = new OpenAI({ baseURL, apiKey, maxRetries: 0, timeout: 10000 });
  const ids = [];
  for await (const model of client.models.list()) ids.push(model.id);
  process.stdout.write(JSON.stringify(ids) + "\n");
}

main().catch((err) => {
  process.stderr.write(String(err && err.stack ? err.stack : err) + "\n");
  process.exit(1);
});
