// The snapshot readers against answers as the two servers give them: the
// element an agent would pick by role and name, or why there is none.
// Run: node --test bench/gauntlet/
import assert from "node:assert/strict";
import { test } from "node:test";
import { findElement, parseOurs, parsePeer } from "./drivers.mjs";

const ours = parseOurs(JSON.stringify({
  ok: true,
  snapshot: "h1 Fruit order\ncombobox [sub-4]: Choose a fruit\n options: Choose a fruit | Apple\ngeneric [sub-5]\n combobox Fruit [sub-6] collapsed\ntext Gamma\nbutton Save [sub-12] checked: value",
}));

const peer = parsePeer(`### Page
- Page Title: x
### Snapshot
\`\`\`yaml
- generic [ref=e1]:
  - combobox [expanded] [ref=e4]:
    - searchbox "Country" [active] [ref=e5]: Po
    - listbox [ref=e6]:
      - option [ref=e7]:
        - mark [ref=e8]: Po
        - text: land
  - generic "March 15, 2026" [ref=e96] [cursor=pointer]: "15"
  - 'button "GET /pets/{petId} Find a pet" [ref=f5e44]':
    - generic [ref=f5e45]: GET
  - switch "Email me"
  - gridcell "34" [ref=e22]
  - gridcell "71" [ref=e34]
  - gridcell "52" [ref=e26]
\`\`\`
`);

test("an element is picked by role and name, or the failure says what was seen", () => {
  const cases = [
    [ours, [["combobox", /^Fruit$/]], "sub-6"],
    [ours, [["button", /^Save$/]], "sub-12"],
    [ours, [["listitem", /^Gamma$/], ["text", /^Gamma$/]], /without an ID to act on \("text Gamma"\)/],
    [ours, [["listitem", /^Gamma$/]], /no listitem \/\^Gamma\$\/ in the snapshot \(the name is on "text Gamma"\)/],
    [peer, [["searchbox", /^Country$/]], "e5"],
    [peer, [["option", /^Poland$/]], "e7"], // the name its children spell
    [peer, [["generic", /^March 15, 2026$/]], "e96"],
    [peer, [["generic", /^15$/]], "e96"], // by the text shown too
    [peer, [["button", /^GET \/pets\/\{petId\}/]], "f5e44"], // a line YAML quoted
    [peer, [["switch", /^Email me$/]], /without an ID/],
    [peer, [["gridcell", /^\d+$/, "largest"]], "e34"],
  ];
  for (const [lines, target, expected] of cases) {
    if (typeof expected === "string")
      assert.equal(findElement(lines, target).handle, expected, `${target}`);
    else
      assert.throws(() => findElement(lines, target), expected);
  }
});

test("a line only read needs no handle", () => {
  assert.equal(findElement(peer, [["switch", /^Email me$/]], { toActOn: false }).name, "Email me");
});
