// The official AI clients and eventsource-parser, driven from the wire tests
// and the benchmark. Every command prints one JSON object on standard output.
//
//   node aiclients.mjs stream anthropic|chat|responses BASE_URL
//       one streamed request; what the client made of the answer
//   node aiclients.mjs request anthropic|chat|responses BASE_URL CONVERSATION.json
//       sends the conversation the way each vendor documents it
//   node aiclients.mjs cut FILE...
//       for each FILE, the events eventsource-parser gives for its bytes, fed
//       in two pieces at every split point and byte by byte; "consistent" is
//       false when any feeding gave other events
//   node aiclients.mjs bench FILE READ_SIZE RUNS
//       median milliseconds to cut FILE's bytes in READ_SIZE reads and parse
//       each event's data with JSON.parse
import fs from 'node:fs';
import Anthropic from '@anthropic-ai/sdk';
import OpenAI from 'openai';
import { createParser } from 'eventsource-parser';

const [, , command, ...args] = process.argv;
const out = (value) => process.stdout.write(JSON.stringify(value) + '\n');

function anthropicClient(base) {
  return new Anthropic({ apiKey: 'sk-test-key', baseURL: base, maxRetries: 0, timeout: 60000 });
}
function openaiClient(base) {
  return new OpenAI({ apiKey: 'sk-test-key', baseURL: base + '/v1', maxRetries: 0, timeout: 60000 });
}

async function streamAnthropic(base, params) {
  const result = { text: '', toolUses: [], inputTokens: 0, outputTokens: 0, stopReason: '' };
  const stream = anthropicClient(base).messages.stream(params);
  try {
    for await (const event of stream) {
      if (event.type === 'content_block_delta' && event.delta.type === 'text_delta')
        result.text += event.delta.text;
    }
    const message = await stream.finalMessage();
    for (const block of message.content) {
      if (block.type === 'tool_use')
        result.toolUses.push({ id: block.id, name: block.name, input: block.input });
    }
    result.inputTokens = message.usage.input_tokens ?? 0;
    result.outputTokens = message.usage.output_tokens ?? 0;
    result.stopReason = message.stop_reason ?? '';
  } catch (e) {
    result.error = String(e?.error?.error?.message ?? e?.message ?? e);
  }
  return result;
}

async function streamChat(base, params) {
  const result = { text: '', toolUses: [], inputTokens: 0, outputTokens: 0, stopReason: '' };
  try {
    const stream = await openaiClient(base).chat.completions.create(params);
    for await (const chunk of stream) {
      const choice = chunk.choices?.[0];
      if (choice?.delta?.content)
        result.text += choice.delta.content;
      if (choice?.finish_reason)
        result.stopReason = choice.finish_reason;
      if (chunk.usage) {
        result.inputTokens = chunk.usage.prompt_tokens ?? 0;
        result.outputTokens = chunk.usage.completion_tokens ?? 0;
      }
    }
  } catch (e) {
    result.error = String(e?.error?.message ?? e?.message ?? e);
  }
  return result;
}

async function streamResponses(base, params) {
  const result = { text: '', toolUses: [], inputTokens: 0, outputTokens: 0, stopReason: '' };
  try {
    const stream = await openaiClient(base).responses.create(params);
    for await (const event of stream) {
      if (event.type === 'response.output_text.delta')
        result.text += event.delta;
      else if (event.type === 'response.output_item.done' && event.item.type === 'function_call')
        result.toolUses.push({ id: event.item.call_id, name: event.item.name,
                               input: JSON.parse(event.item.arguments || '{}') });
      else if (event.type === 'response.completed') {
        result.inputTokens = event.response.usage?.input_tokens ?? 0;
        result.outputTokens = event.response.usage?.output_tokens ?? 0;
        result.stopReason = event.response.status;
      } else if (event.type === 'response.failed') {
        result.error = event.response.error?.message ?? 'failed';
      }
    }
  } catch (e) {
    result.error = String(e?.error?.message ?? e?.message ?? e);
  }
  return result;
}

const hello = [{ role: 'user', content: 'Hello' }];

// The conversation as each vendor documents it: system text, a picture,
// tools and one earlier tool round.
function anthropicParams(c) {
  const messages = c.messages.map((m) => {
    const content = [];
    if (m.role === 'user' && m.imageBase64)
      content.push({ type: 'image', source: { type: 'base64', media_type: 'image/png', data: m.imageBase64 } });
    if (m.text)
      content.push({ type: 'text', text: m.text });
    return { role: m.role, content };
  });
  const r = c.toolRound;
  messages.push({ role: 'assistant', content: [{ type: 'tool_use', id: r.id, name: r.name, input: r.input }] });
  messages.push({ role: 'user', content: [{ type: 'tool_result', tool_use_id: r.id, content: r.result }] });
  return {
    model: c.model, max_tokens: c.maxTokens, system: c.system, messages,
    tools: c.tools.map((t) => ({ name: t.name, description: t.description, input_schema: t.schema })),
  };
}

function chatParams(c) {
  const messages = [{ role: 'system', content: c.system }];
  for (const m of c.messages) {
    const content = [{ type: 'text', text: m.text }];
    if (m.role === 'user' && m.imageBase64)
      content.push({ type: 'image_url', image_url: { url: 'data:image/png;base64,' + m.imageBase64 } });
    messages.push({ role: m.role, content });
  }
  const r = c.toolRound;
  messages.push({ role: 'assistant', content: null, tool_calls: [{ id: r.id, type: 'function',
                  function: { name: r.name, arguments: JSON.stringify(r.input) } }] });
  messages.push({ role: 'tool', tool_call_id: r.id, content: r.result });
  return {
    model: c.model, max_tokens: c.maxTokens, stream: true, messages,
    tools: c.tools.map((t) => ({ type: 'function', function: { name: t.name, description: t.description, parameters: t.schema } })),
  };
}

function responsesParams(c) {
  const input = c.messages.map((m) => {
    const content = [{ type: m.role === 'user' ? 'input_text' : 'output_text', text: m.text }];
    if (m.role === 'user' && m.imageBase64)
      content.push({ type: 'input_image', image_url: 'data:image/png;base64,' + m.imageBase64 });
    return { type: 'message', role: m.role, content };
  });
  const r = c.toolRound;
  input.push({ type: 'function_call', call_id: r.id, name: r.name, arguments: JSON.stringify(r.input) });
  input.push({ type: 'function_call_output', call_id: r.id, output: r.result });
  return {
    model: c.model, input, stream: true, store: false, parallel_tool_calls: false,
    max_output_tokens: c.maxTokens, instructions: c.system,
    tools: c.tools.map((t) => ({ type: 'function', name: t.name, description: t.description, parameters: t.schema })),
  };
}

function cutEvents(bytes, pieces) {
  const events = [];
  const parser = createParser({
    onEvent: (e) => events.push({ event: e.event ?? '', data: e.data, id: e.id ?? '' }),
  });
  const decoder = new TextDecoder('utf-8');
  for (const piece of pieces)
    parser.feed(decoder.decode(piece, { stream: true }));
  parser.feed(decoder.decode());
  return events;
}

async function main() {
  if (command === 'stream') {
    const [protocol, base] = args;
    if (protocol === 'anthropic')
      out(await streamAnthropic(base, { model: 'claude-sonnet-4-20250514', max_tokens: 256, messages: hello }));
    else if (protocol === 'chat')
      out(await streamChat(base, { model: 'gpt-4o', stream: true, messages: hello,
                                   stream_options: { include_usage: true } }));
    else
      out(await streamResponses(base, { model: 'gpt-4o', input: 'Hello', stream: true }));
  } else if (command === 'request') {
    const [protocol, base, file] = args;
    const c = JSON.parse(fs.readFileSync(file, 'utf8'));
    let result;
    if (protocol === 'anthropic')
      result = await streamAnthropic(base, anthropicParams(c));
    else if (protocol === 'chat')
      result = await streamChat(base, chatParams(c));
    else
      result = await streamResponses(base, responsesParams(c));
    out(result);
  } else if (command === 'cut') {
    const results = args.map((file) => {
      const bytes = new Uint8Array(fs.readFileSync(file));
      const whole = cutEvents(bytes, [bytes]);
      let consistent = true;
      const same = (a) => JSON.stringify(a) === JSON.stringify(whole);
      for (let i = 1; i < bytes.length && consistent; ++i)
        consistent = same(cutEvents(bytes, [bytes.subarray(0, i), bytes.subarray(i)]));
      if (consistent) {
        const single = [];
        for (let i = 0; i < bytes.length; ++i)
          single.push(bytes.subarray(i, i + 1));
        consistent = same(cutEvents(bytes, single));
      }
      return { events: whole, consistent };
    });
    out({ results });
  } else if (command === 'bench') {
    const [file, readSize, runs] = [args[0], Number(args[1]), Number(args[2] || 5)];
    const bytes = new Uint8Array(fs.readFileSync(file));
    const times = [];
    let textBytes = 0;
    for (let r = 0; r < runs; ++r) {
      textBytes = 0;
      const t0 = process.hrtime.bigint();
      const parser = createParser({
        onEvent: (e) => {
          const v = JSON.parse(e.data);
          const d = v.delta;
          if (typeof d === 'string')
            textBytes += d.length;
          else if (d && typeof d.text === 'string')
            textBytes += d.text.length;
        },
      });
      const decoder = new TextDecoder('utf-8');
      for (let i = 0; i < bytes.length; i += readSize)
        parser.feed(decoder.decode(bytes.subarray(i, i + readSize), { stream: true }));
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    times.sort((a, b) => a - b);
    out({ medianMs: times[Math.floor(times.length / 2)], textChars: textBytes,
          peakRssBytes: process.resourceUsage().maxRSS * 1024 });
  } else {
    process.stderr.write('unknown command\n');
    process.exit(2);
  }
}

main().catch((e) => {
  process.stderr.write(String(e?.stack ?? e) + '\n');
  process.exit(1);
});
