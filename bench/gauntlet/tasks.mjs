// The gauntlet's tasks: a goal as a person would say it, the page it is done
// on, one plan that both servers follow, and the judge. A plan is what an
// agent does: look (a snapshot), pick an element by its role and name in
// the last snapshot, act on it. A target lists [role, name pattern]
// alternatives in the order an agent would try them ("the switch, or else
// its label"). The judge reads only the page's own last report and answers
// true or what is wrong.
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

const snapshot = () => ({ do: "snapshot" });
const click = (...target) => ({ do: "click", target });
const hover = (...target) => ({ do: "hover", target });
// The agent reads an element in the last snapshot: no call, but it must be there.
const read = (...target) => ({ do: "read", target });
const fill = (text, ...target) => ({ do: "fill", target, text });
// Typing at the caret, key by key, where fill would set the whole value.
const type = (text, ...target) => ({ do: "type", target, text });
const select = (value, ...target) => ({ do: "select", target, value });
const press = (key) => ({ do: "press", key });
const drag = (from, to) => ({ do: "drag", target: from, to });
const upload = (file, ...target) => ({ do: "upload", target, file: path.join(here, "files", file) });

const originalCode = "function total(items) {\n  return items.reduce((sum, item) => sum + item.price, 0);\n}";
const same = (actual, expected) => JSON.stringify(actual) === JSON.stringify(expected);
const expect = (what, actual, expected) => same(actual, expected) || `${what} is ${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`;

export const tasks = [
  {
    name: "grid-sort",
    library: "ag-grid-community",
    goal: "Sort the staff grid by Age, oldest first, and select the oldest person's row",
    page: "grid.html",
    plan: [
      snapshot(),
      click(["columnheader", /^Age/]),
      click(["columnheader", /^Age/]),
      snapshot(),
      // The oldest's age: the largest in the grid.
      click(["gridcell", /^\d+$/, "largest"]),
    ],
    judge: (state) => expect("the sort and the selected row", [state.sort, state.selected], [[{ column: "age", sort: "desc" }], ["Dagny Holm"]]),
  },
  {
    name: "shadow-switches",
    library: "@shoelace-style/shoelace",
    goal: "Turn email notifications on and text messages off, then save the settings",
    page: "shoelace.html",
    plan: [
      snapshot(),
      click(["switch", /^Email me/], ["generic", /^Email me/]),
      click(["switch", /^Text me/], ["generic", /^Text me/]),
      click(["button", /^Save settings$/]),
    ],
    judge: (state) => expect("the saved settings", state.saved, { email: true, sms: false }),
  },
  {
    name: "material-checkboxes",
    library: "@material/web",
    goal: "Have the parcel left at the door without asking for a signature, then save the preferences",
    page: "material.html",
    plan: [
      snapshot(),
      click(["checkbox", /^Leave at the door$/], ["generic", /^Leave at the door$/]),
      click(["checkbox", /^Ask for a signature$/], ["generic", /^Ask for a signature$/]),
      click(["button", /^Save preferences$/]),
    ],
    judge: (state) => expect("the saved preferences", state.saved && [state.saved.leaveAtDoor, state.saved.signature], [true, false]),
  },
  {
    name: "material-select",
    library: "@material/web",
    goal: "Choose the evening delivery slot, then save the preferences",
    page: "material.html",
    plan: [
      snapshot(),
      click(["combobox", /^Delivery slot$/]),
      snapshot(),
      click(["option", /^Evening$/], ["menuitem", /^Evening$/]),
      click(["button", /^Save preferences$/]),
    ],
    judge: (state) => expect("the saved slot", state.saved?.slot, "evening"),
  },
  {
    name: "shadow-select",
    library: "@shoelace-style/shoelace",
    goal: "Order the T-shirt in size Large",
    page: "shoelace-select.html",
    plan: [
      snapshot(),
      click(["combobox", /^Size$/]),
      snapshot(),
      click(["option", /^Large$/]),
    ],
    judge: (state) => expect("the size", state.size, "large"),
  },
  {
    name: "editor-bold",
    library: "tinymce",
    goal: "Type 'Hello' in bold in the reply editor",
    page: "editor.html",
    plan: [
      snapshot(),
      // The editing area: the iframe's body, or the empty paragraph in it.
      fill("Hello", ["textbox", /Rich Text Area/i], ["document", /Rich Text Area/i], ["paragraph", /^$/]),
      press("Control+a"),
      click(["button", /^Bold$/]),
    ],
    judge: (state) => expect("the content", state.content, "<p><strong>Hello</strong></p>"),
  },
  {
    name: "sortable-move",
    library: "sortablejs",
    goal: "Move Gamma above Alpha in the release order",
    page: "sortable.html",
    plan: [
      snapshot(),
      // An item shown as plain text would do, had it an ID.
      drag([["listitem", /^Gamma$/], ["text", /^Gamma$/]], [["listitem", /^Alpha$/], ["text", /^Alpha$/]]),
    ],
    judge: (state) => expect("the order", state.order, ["Gamma", "Alpha", "Beta", "Delta"]),
  },
  {
    name: "autocomplete-pick",
    library: "@tarekraafat/autocomplete.js",
    goal: "Choose Portugal as the shipping country",
    page: "autocomplete.html",
    plan: [
      snapshot(),
      fill("Po", ["searchbox", /^Country$/], ["combobox", /^Country$/], ["textbox", /^Country$/]),
      snapshot(),
      click(["option", /^Portugal$/]),
    ],
    judge: (state) => expect("the country", state.country, "Portugal"),
  },
  {
    name: "date-pick",
    library: "flatpickr",
    goal: "Pick 15 March 2026 as the visit date",
    page: "datepicker.html",
    plan: [
      snapshot(),
      click(["textbox", /^Visit date$/]),
      snapshot(),
      select("March", ["combobox", /^Month$/]),
      // The calendar takes the year when a key goes up in its box.
      fill("2026", ["spinbutton", /^Year$/]),
      press("Enter"),
      snapshot(),
      click(["generic", /^March 15, 2026$/], ["gridcell", /^March 15, 2026$/], ["button", /^March 15, 2026$/]),
    ],
    judge: (state) => expect("the date", state.date, "2026-03-15"),
  },
  {
    name: "custom-select",
    library: "tom-select",
    goal: "Choose Banana in the fruit select",
    page: "select.html",
    plan: [
      snapshot(),
      click(["combobox", /^Fruit$/]),
      snapshot(),
      click(["option", /^Banana$/]),
    ],
    judge: (state) => expect("the fruit", state.fruit, "banana"),
  },
  {
    name: "dropzone-upload",
    library: "dropzone",
    goal: "Upload notes.txt through the attachments drop zone",
    page: "dropzone.html",
    plan: [
      snapshot(),
      upload("notes.txt", ["button", /^Browse files$/]),
    ],
    judge: (state) => state.error ? `the drop zone says ${state.error}` : expect("the uploaded files", state.uploaded, ["notes.txt"]),
  },
  {
    name: "menu-choose",
    library: "bootstrap",
    goal: "Duplicate the project from the Actions menu",
    page: "bootstrap.html",
    plan: [
      snapshot(),
      click(["button", /^Actions$/]),
      snapshot(),
      click(["link", /^Duplicate$/], ["menuitem", /^Duplicate$/]),
    ],
    judge: (state) => expect("the actions run", state.actions, ["duplicate"]),
  },
  {
    name: "modal-rename",
    library: "bootstrap",
    goal: "Rename the project to Orion",
    page: "bootstrap.html",
    plan: [
      snapshot(),
      click(["button", /^Actions$/]),
      snapshot(),
      click(["link", /^Rename/], ["menuitem", /^Rename/]),
      snapshot(),
      fill("Orion", ["textbox", /^Project name$/]),
      click(["button", /^Save name$/]),
    ],
    judge: (state) => expect("the project's name", state.name, "Orion"),
  },
  {
    name: "tabs-dialog",
    library: "jquery-ui",
    goal: "Change the billing city to Lyon",
    page: "jqueryui.html",
    plan: [
      snapshot(),
      click(["tab", /^Billing$/], ["link", /^Billing$/]),
      snapshot(),
      click(["button", /^Edit address$/]),
      snapshot(),
      fill("Lyon", ["textbox", /^City$/]),
      click(["button", /^Save$/]),
    ],
    judge: (state) => expect("the address", state.address, { street: "12 Rue Neuve", city: "Lyon" }),
  },
  {
    name: "tooltip-read",
    library: "jquery-ui",
    goal: "Read the explanation behind the VAT number's 'What is this?' help",
    page: "jqueryui.html",
    plan: [
      snapshot(),
      hover(["link", /^What is this\?$/]),
      snapshot(),
      read(["tooltip", /EU VAT number/], ["text", /EU VAT number/]),
    ],
    judge: (state) => /EU VAT number/.test(state.tooltip ?? "") || `the tooltip shown is ${JSON.stringify(state.tooltip)}`,
  },
  {
    name: "code-append",
    library: "codemirror",
    goal: "Add the line `export default total;` at the end of cart.js",
    page: "codeeditor.html",
    plan: [
      snapshot(),
      click(["textbox", /^Code$/], ["generic", /^Code$/]),
      press("Control+End"),
      press("Enter"),
      type("export default total;", ["textbox", /^Code$/], ["generic", /^Code$/]),
    ],
    judge: (state) => expect("the code", state.code, `${originalCode}\nexport default total;`),
  },
  {
    name: "api-try",
    library: "swagger-ui-dist",
    goal: "Fetch pet 7 with the API console's GET /pets/{petId}",
    page: "apiconsole.html",
    plan: [
      snapshot(),
      click(["button", /^GET \/pets\/\{petId\}/]),
      snapshot(),
      click(["button", /^Try it out/]),
      snapshot(),
      fill("7", ["textbox", /petId/], ["spinbutton", /petId/]),
      click(["button", /^Execute$/]),
    ],
    judge: (state) => (state.calls ?? []).some((call) => call.url === "/api/pets/7" && call.status === 200)
      || `the console's calls were ${JSON.stringify(state.calls)}`,
  },
  {
    name: "frame-consent",
    library: "(another site's frame)",
    goal: "Accept only analytics cookies in the consent frame",
    page: "consent.html",
    plan: [
      snapshot(),
      click(["checkbox", /^Analytics cookies$/]),
      click(["button", /^Save my choices$/]),
    ],
    judge: (state, { otherOrigin }) => expect("the consent saved", [state.consent, state.site],
      [{ analytics: true, marketing: false, personalisation: false }, otherOrigin]),
  },
  {
    name: "frame-newsletter",
    library: "(another port's frame)",
    goal: "Subscribe ada@example.com to the digest in the sign-up frame, without partner offers",
    page: "newsletter.html",
    plan: [
      snapshot(),
      fill("ada@example.com", ["textbox", /^Email address$/]),
      click(["button", /^Subscribe$/]),
    ],
    judge: (state, { otherOrigin }) => expect("the subscription", [state.subscribed, state.offers, state.origin],
      ["ada@example.com", false, `http://127.0.0.1:${new URL(otherOrigin).port}`]),
  },
];
