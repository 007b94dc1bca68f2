// A scripted model on 127.0.0.1 for the real agent clients: enough of the
// Anthropic Messages API (as Claude Code calls it, streamed as server-sent
// events) and of the OpenAI Responses API (as the Codex CLI calls it) for one
// turn of work. It follows a plan of tool calls (by default one
// take_screenshot): a request that offers the plan's first tool is answered
// with a call of it; each request that carries a call's result back is
// searched for the image the client gave its model, which is recorded with
// the result, and answered with the plan's next call, or the turn's end.
// Any other request (a title, a summary, a check) gets a short text answer.
import http from "node:http";

const pngSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// The offered tool whose name ends with the tool's name, wherever the
// client put it (a plain tool, a function, or a namespace of tools).
function offeredTool(tools, toolName) {
  for (const tool of tools ?? []) {
    const name = tool.name ?? tool.function?.name;
    if (typeof name === "string" && name.endsWith(toolName))
      return { name, namespace: undefined };
    if (Array.isArray(tool.tools)) {
      const inner = offeredTool(tool.tools, toolName);
      if (inner)
        return { name: inner.name, namespace: inner.namespace ?? tool.name };
    }
  }
  return undefined;
}

// The PNG images in a value, as decoded bytes: Anthropic image blocks
// ({"type":"image","source":{"data"}}) and Responses input images (a data URL).
function imagesIn(value, found = []) {
  if (Array.isArray(value)) {
    value.forEach((item) => imagesIn(item, found));
  } else if (value && typeof value === "object") {
    if (value.type === "image" && typeof value.source?.data === "string")
      found.push(Buffer.from(value.source.data, "base64"));
    else if (value.type === "input_image" && typeof value.image_url === "string" && value.image_url.startsWith("data:"))
      found.push(Buffer.from(value.image_url.slice(value.image_url.indexOf(",") + 1), "base64"));
    else
      Object.values(value).forEach((item) => imagesIn(item, found));
  } else if (typeof value === "string" && value.startsWith("[") && value.includes("input_image")) {
    // A tool output the client wrote as JSON text.
    try {
      imagesIn(JSON.parse(value), found);
    } catch {
      // Plain text after all.
    }
  }
  return found;
}

const isPNG = (bytes) => bytes.subarray(0, 8).equals(pngSignature);

// What came back for the call: the tool result (Anthropic) or the function
// call output (Responses) of that call's ID.
function resultFor(body, callId) {
  for (const message of body.messages ?? []) {
    for (const block of Array.isArray(message.content) ? message.content : []) {
      if (block.type === "tool_result" && block.tool_use_id === callId)
        return block;
    }
  }
  for (const item of Array.isArray(body.input) ? body.input : []) {
    if ((item.type === "function_call_output" || item.type === "custom_tool_call_output") && item.call_id === callId)
      return item;
  }
  return undefined;
}

function events(response, list) {
  response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
  for (const [event, data] of list)
    response.write(`event: ${event}\ndata: ${JSON.stringify(data)}\n\n`);
  response.end();
}

function anthropicAnswer(response, body, block, number) {
  const stopReason = block.type === "tool_use" ? "tool_use" : "end_turn";
  const message = { id: `msg_${number}`, type: "message", role: "assistant", model: body.model, content: [], stop_reason: null, stop_sequence: null, usage: { input_tokens: 10, output_tokens: 1 } };
  if (!body.stream) {
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(JSON.stringify({ ...message, content: [block], stop_reason: stopReason }));
    return;
  }
  const start = block.type === "tool_use" ? { ...block, input: {} } : { type: "text", text: "" };
  const delta = block.type === "tool_use" ? { type: "input_json_delta", partial_json: JSON.stringify(block.input) } : { type: "text_delta", text: block.text };
  events(response, [
    ["message_start", { type: "message_start", message }],
    ["content_block_start", { type: "content_block_start", index: 0, content_block: start }],
    ["content_block_delta", { type: "content_block_delta", index: 0, delta }],
    ["content_block_stop", { type: "content_block_stop", index: 0 }],
    ["message_delta", { type: "message_delta", delta: { stop_reason: stopReason, stop_sequence: null }, usage: { output_tokens: 5 } }],
    ["message_stop", { type: "message_stop" }],
  ]);
}

function responsesAnswer(response, item, number) {
  const usage = { input_tokens: 10, input_tokens_details: { cached_tokens: 0 }, output_tokens: 5, output_tokens_details: { reasoning_tokens: 0 }, total_tokens: 15 };
  const id = `resp_${number}`;
  events(response, [
    ["response.created", { type: "response.created", response: { id, status: "in_progress", output: [] } }],
    ["response.output_item.added", { type: "response.output_item.added", output_index: 0, item }],
    ["response.output_item.done", { type: "response.output_item.done", output_index: 0, item }],
    ["response.completed", { type: "response.completed", response: { id, status: "completed", output: [item], usage } }],
  ]);
}

// Starts the model; `onRequest(method, path, body)` sees every request (for
// a log); plan: the calls to make, in order, [{tool, input}]. `calls()` are
// the records of the calls the model made: each one's ID and tool, and once
// the client has sent it back, the result the model got and the size of the
// PNG image in it (0 for none); `firstCall()` the first of them.
export async function startScriptedModel({ onRequest, plan = [{ tool: "take_screenshot", input: {} }] } = {}) {
  const calls = new Map(); // call ID → the record of what came back
  let number = 0;
  // Answers with a call of the plan's step, when its tool is offered.
  const makeCall = (response, body, anthropic, step) => {
    const tool = offeredTool(body.tools, step.tool);
    if (!tool)
      return false;
    const callId = anthropic ? `toolu_${number}` : `call_${number}`;
    calls.set(callId, { callId, tool });
    if (anthropic) {
      anthropicAnswer(response, body, { type: "tool_use", id: callId, name: tool.name, input: step.input }, number);
    } else {
      const item = { type: "function_call", id: `fc_${number}`, call_id: callId, name: tool.name, arguments: JSON.stringify(step.input), status: "completed" };
      if (tool.namespace)
        item.namespace = tool.namespace;
      responsesAnswer(response, item, number);
    }
    return true;
  };
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      number += 1;
      const text = Buffer.concat(chunks).toString("utf8");
      let body = {};
      try {
        body = text ? JSON.parse(text) : {};
      } catch {
        // Not JSON: answered as any other request.
      }
      const pathname = new URL(request.url, "http://127.0.0.1").pathname;
      onRequest?.(request.method, pathname, body);
      const anthropic = pathname.endsWith("/messages");
      const responses = pathname.endsWith("/responses");
      if (!anthropic && !responses) {
        if (pathname.endsWith("/models")) {
          response.writeHead(200, { "Content-Type": "application/json" });
          response.end(JSON.stringify({ object: "list", data: [], models: [] }));
          return;
        }
        response.writeHead(404, { "Content-Type": "application/json" });
        response.end(JSON.stringify({ error: { type: "not_found_error", message: `no ${pathname} here` } }));
        return;
      }

      // The result of an earlier call, once recorded, brings the next call
      // of the plan, or the turn's end.
      for (const [callId, record] of calls) {
        const result = record.result ? undefined : resultFor(body, callId);
        if (!result)
          continue;
        const images = imagesIn(result).filter(isPNG);
        record.result = result;
        record.imageBytes = images.length ? images[0].length : 0;
        if (calls.size < plan.length && makeCall(response, body, anthropic, plan[calls.size]))
          return;
        const done = "The results arrived.";
        if (anthropic)
          anthropicAnswer(response, body, { type: "text", text: done }, number);
        else
          responsesAnswer(response, { type: "message", id: `msg_${number}`, role: "assistant", status: "completed", content: [{ type: "output_text", text: done, annotations: [] }] }, number);
        return;
      }

      if (calls.size === 0 && makeCall(response, body, anthropic, plan[0]))
        return;
      if (anthropic)
        anthropicAnswer(response, body, { type: "text", text: "OK." }, number);
      else
        responsesAnswer(response, { type: "message", id: `msg_${number}`, role: "assistant", status: "completed", content: [{ type: "output_text", text: "OK.", annotations: [] }] }, number);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}`,
    firstCall: () => [...calls.values()][0],
    calls: () => [...calls.values()],
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}
