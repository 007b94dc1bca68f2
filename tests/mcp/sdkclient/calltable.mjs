// The calls of the end-to-end tables: each row says what it shows, the tool,
// its arguments (or a function of what is remembered so far), the answer
// expected (a subset), and what to remember of the answer: its page's ID
// under a name, names for members of the answer ({ name: "window.windowId" }),
// or a function of the answer that gives what to remember.
import assert from "node:assert/strict";

// Whether the value has everything the expected one has: objects may have
// more members, arrays must be as long, a RegExp matches a string, and a
// function is a test of the value.
export function matches(actual, expected) {
  if (typeof expected === "function")
    return expected(actual);
  if (expected instanceof RegExp)
    return typeof actual === "string" && expected.test(actual);
  if (Array.isArray(expected))
    return Array.isArray(actual) && actual.length === expected.length && expected.every((item, index) => matches(actual[index], item));
  if (expected !== null && typeof expected === "object")
    return actual !== null && typeof actual === "object" && Object.entries(expected).every(([key, value]) => matches(actual[key], value));
  return Object.is(actual, expected);
}

// The answer of a result: the structured content, which every answer of the
// app has, since each is a JSON object; but take_screenshot, whose answer is
// an image, declares no output schema and gets none (some clients would give
// their model that in place of the image), so its answer is its first text
// item: the answer less the image's data.
export function answerOf(name, result) {
  if (name !== "take_screenshot") {
    assert.ok(result.structuredContent, `${name}: no structured content in ${JSON.stringify(result)}`);
    return result.structuredContent;
  }
  assert.equal(result.structuredContent, undefined, `${name}: structured content in ${JSON.stringify(result).slice(0, 300)}`);
  return JSON.parse(result.content.find((item) => item.type === "text").text);
}

// The answer as the client shows it.
export async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  const answer = answerOf(name, result);
  // An image result has no isError, as it is never an error.
  assert.equal(result.isError ?? false, "error" in answer, `${name}: isError disagrees with the answer`);
  return answer;
}

// The element IDs of an outline by "role name", and "frame > role name"
// for the lines inside a frame's document.
export function idsInOutline(snapshot) {
  const ids = {};
  let frame = null;
  for (const line of snapshot.split("\n")) {
    const depth = line.length - line.trimStart().length;
    if (frame && depth <= frame.depth)
      frame = null;
    const framed = /^iframe (.*)$/.exec(line.trim());
    if (framed) {
      frame = { name: framed[1], depth };
      continue;
    }
    const control = /^(\S+)(?: (.*?))? \[(sub-\d+)\]/.exec(line.trim());
    if (control)
      ids[(frame ? frame.name + " > " : "") + control[1] + " " + (control[2] ?? "")] ??= control[3];
  }
  return ids;
}

// Runs the rows in order against the client; the number that answered
// otherwise than expected, each told on standard error. afterEach(what)
// runs after every row.
export async function runRows(client, rows, remembered = {}, afterEach = async () => {}) {
  let failures = 0;
  for (const [what, name, args, expected, remember] of rows) {
    const given = typeof args === "function" ? args(remembered) : args;
    const wanted = typeof expected === "function" ? expected(remembered) : expected;
    const answer = await call(client, name, given);
    if (!matches(answer, wanted)) {
      failures++;
      console.error(`FAILED ${what}: ${name} ${JSON.stringify(given)}\n  expected ${JSON.stringify(wanted, (key, value) => value instanceof RegExp ? String(value) : value)}\n  got      ${JSON.stringify(answer)}`);
    }
    if (typeof remember === "function")
      Object.assign(remembered, remember(answer));
    else if (typeof remember === "string")
      remembered[remember] = answer.page?.pageId;
    for (const [key, member] of Object.entries(typeof remember === "object" ? remember : {}))
      remembered[key] = member.split(".").reduce((value, name) => value?.[name], answer);
    await afterEach(what);
  }
  return failures;
}
