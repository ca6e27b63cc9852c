// Renders a Markdown file with markdown-it (raw HTML passed through, as a
// client's viewer would) and prints what the rules tests look at.
//   NODE_PATH=<node_modules> node mdrender.js <file>
const fs = require("fs");
const md = require("markdown-it")({ html: true });
const text = fs.readFileSync(process.argv[2], "utf8");
const tokens = md.parse(text, {});
const out = { h1: [], h2: [], comments: [], html: md.render(text) };
for (let i = 0; i < tokens.length; i++) {
  const t = tokens[i];
  if (t.type === "heading_open") out[t.tag] && out[t.tag].push(tokens[i + 1].content);
  if (t.type === "html_block") out.comments.push(t.content.trim());
}
console.log(JSON.stringify(out));
