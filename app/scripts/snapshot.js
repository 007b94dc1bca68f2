// The outline of the page that agents read most, so every character counts:
// one line per meaningful node, one space of indent per level, as
//   role name [sub-N] states: value
// for elements a person can act on, "hN name" for headings, a bare role and
// name for landmarks, groups, dialogs and frames that hold something, and
// "text ..." for visible text between them (cut short: get_page_content has
// it whole). Names are not quoted: the ID ends the name, the line ends the
// rest. With args.enhanced it also lists every control of the outline with
// its ID, states and box in the top viewport. A frame whose document this
// world cannot reach (another origin) is listed in "frames" with the line
// its document goes after: the app outlines it in the frame's own world.
// Custom elements that this world has not looked into yet are counted in
// "closedHosts": the app finds their closed shadow roots and asks again.

const TEXT_LIMIT = 100;
const OPTION_LIMIT = 100;
const CONTAINER_ROLES = new Set([
  'banner', 'navigation', 'main', 'complementary', 'contentinfo', 'search', 'form', 'region', 'dialog',
  'alertdialog', 'alert', 'status', 'group', 'radiogroup', 'tablist', 'menu', 'menubar', 'toolbar', 'tree',
  'grid', 'treegrid', 'tabpanel', 'iframe', 'row',
]);
// Containers that say nothing without a name.
const NAMED_ONLY = new Set(['form', 'region', 'group', 'radiogroup', 'status', 'tablist', 'menu', 'menubar', 'toolbar', 'tree', 'grid', 'treegrid', 'tabpanel']);
// Controls whose line shows their value, not what they hold.
const VALUE_ROLES = new Set(['textbox', 'searchbox', 'combobox', 'slider', 'spinbutton', 'scrollbar', 'progressbar', 'meter']);
// Headers a person clicks to sort or filter a table by.
const HEADER_ROLES = new Set(['columnheader', 'rowheader']);
// Widgets whose rows and items are targets wherever they are; a plain list
// or table only when it is itself a control.
const WIDGET_COLLECTIONS = new Set(['grid', 'treegrid', 'listbox', 'menu', 'menubar', 'tree', 'tablist', 'radiogroup']);

const elements = [];
const limit = Number(args.maxCharacters) || 50000;
// The lines made so far: the walk ends once they fill the answer, with room
// for those that pruning drops.
let made = 0;

function node(line, kind, id, role) {
  if (line) {
    made += line.length + 1;
    if (made > limit * 1.25) endWalk();
  }
  return {line, kind, id, role, children: [], text: ''};
}

// Lines keep the order of the page: text gathered so far goes first.
function append(into, item) {
  flushText(into);
  into.children.push(item);
}

// Text without a letter or digit ("·", "|") says nothing.
function flushText(parent) {
  const text = clean(parent.text).replace(/^\| | \|$/g, '');
  parent.text = '';
  if (/[\p{L}\p{N}]/u.test(text)) parent.children.push(node('text ' + cut(text, TEXT_LIMIT), 'text'));
}

function isBlock(style) {
  const display = style.display;
  return !display.startsWith('inline') && display !== 'contents' && display !== 'table-cell';
}

function optionsLine(select) {
  const labels = Array.from(select.options, option => cut(clean(option.label || option.text), 60));
  if (!labels.length) return null;
  const shown = labels.slice(0, OPTION_LIMIT).join(' | ');
  return 'options: ' + shown + (labels.length > OPTION_LIMIT ? ' | \u2026' + (labels.length - OPTION_LIMIT) + ' more' : '');
}

function interactiveLine(element, role, name) {
  const id = elementIdOf(element);
  const states = statesOf(element, role);
  const value = cut(clean(valueOf(element, role)), TEXT_LIMIT);
  const shownRole = role === 'heading' ? 'h' + headingLevel(element) : role || 'generic';
  let line = shownRole + (name ? ' ' + name : '') + ' [' + id + ']';
  for (const state of states) line += ' ' + state;
  if (value) line += ': ' + value;
  if (args.enhanced) {
    elements.push({id, role: role || 'generic', name, tag: element.localName, value: value || null, states, box: boxOf(element)});
  }
  return line;
}

// A frame's document, or an editable document (a rich-text editor's
// frame): the body itself is then the field.
function walkDocument(doc, into, frameName) {
  const body = doc.body;
  if (!body) return;
  if (isEditableRoot(body) || doc.designMode === 'on') visit(body, into, {text: true, insideInteractive: false, name: frameName});
  else walk(body, into, {text: true, insideInteractive: false});
}

// context.text: whether text here is worth a line (not inside a control's
// or a label's name); context.insideInteractive: under an element with a
// line of its own, where only further controls get lines; context.items:
// directly inside a collection a person picks from, whose items and rows
// are targets even without a cue of their own.
function walk(parentNode, into, context) {
  const style = isElement(parentNode) ? styleOf(parentNode) : null;
  const drawn = !style || style.visibility === 'visible';
  for (const child of childrenOf(parentNode)) {
    if (walkIsOver()) return;
    if (child.nodeType === 3) {
      if (context.text && drawn) into.text += child.data;
    } else if (isElement(child)) {
      visit(child, into, context);
    }
  }
}

function visit(element, into, context) {
  if (hidesSubtree(element)) return;
  noteUnexploredHost(element);
  const style = styleOf(element);
  const drawn = style.visibility === 'visible';
  const block = isBlock(style);
  if (block) flushText(into);
  else if (style.display === 'table-cell' && context.text) into.text += ' | ';

  const role = roleOf(element);
  const tag = element.localName;
  // In a widget, rows, cells, items and headers are targets; elsewhere a header is
  // one when it sorts.
  const isItem = (context.items && (role === 'listitem' || role === 'row' || role === 'treeitem' || role === 'gridcell' || HEADER_ROLES.has(role)))
    || (HEADER_ROLES.has(role) && element.hasAttribute('aria-sort'));
  if (drawn && (isInteractive(element, role, context.insideInteractive) || isItem) && isShown(element)) {
    // Collections and rows show what they hold; other controls are named by it.
    const holdsContent = role === 'row' || (role && !NAME_FROM_CONTENT.has(role) && !VALUE_ROLES.has(role) && role !== 'listitem');
    const name = role === 'row' ? '' : nameOf(element, role) || context.name || '';
    const item = node(interactiveLine(element, role, name), 'interactive', elementIdOf(element), role || 'generic');
    item.name = name;
    item.value = VALUE_ROLES.has(role) ? cut(clean(valueOf(element, role)), TEXT_LIMIT) : '';
    append(into, item);
    if (tag === 'select') {
      const options = optionsLine(element);
      if (options) item.children.push(node(options, 'text'));
    } else if (holdsContent) {
      walk(element, item, {text: true, insideInteractive: false, items: COLLECTION_ROLES.has(role) || (role === 'row' && context.items)});
      flushText(item);
      if (role === 'row') nameRowByCells(item);
    } else if (tag !== 'input' && tag !== 'textarea') {
      walk(element, item, {text: false, insideInteractive: true});
    }
  } else if (role === 'heading' && drawn && isShown(element)) {
    const heading = node('h' + headingLevel(element), 'heading');
    walk(element, heading, {text: true, insideInteractive: context.insideInteractive});
    flushText(heading);
    const existing = existingIdOf(element);
    if (!heading.children.some(child => child.kind !== 'text')) {
      const name = nameOf(element, role);
      heading.children = [];
      if (name) heading.line += ' ' + name;
    }
    if (existing) heading.line += ' [' + existing + ']';
    if (heading.line.length > 2 || heading.children.length) append(into, heading);
  } else if (isFrame(element)) {
    // A frame shows its document wherever it sits, inside a control too.
    const inner = frameDocument(element);
    const name = nameOf(element, 'iframe');
    const container = node('iframe' + (name ? ' ' + name : ''), inner ? 'container' : 'frame');
    if (!inner) {
      container.line += ' cross-origin';
      if (drawn && isShown(element)) container.frame = frameSlotOf(element);
    }
    const existing = existingIdOf(element);
    if (existing) container.line += ' [' + existing + ']';
    append(into, container);
    // A frame that is not drawn hides its whole document.
    if (inner && drawn) walkDocument(inner, container, name);
    flushText(container);
  } else if (CONTAINER_ROLES.has(role) && !context.insideInteractive && !(NAMED_ONLY.has(role) && !nameOf(element, role))) {
    const name = role === 'row' ? '' : nameOf(element, role);
    const container = node(role + (name ? ' ' + name : ''), 'container', null, role);
    const existing = existingIdOf(element);
    if (existing) container.line += ' [' + existing + ']';
    append(into, container);
    walk(element, container, {text: true, insideInteractive: false, items: WIDGET_COLLECTIONS.has(role) || (role === 'row' && context.items)});
    flushText(container);
    if (role === 'row') nameRowByCells(container);
  } else if (labelsShownControl(element) || namesSoleControl(element) || (tag === 'legend' && element.parentElement && element.parentElement.localName === 'fieldset')) {
    // A label's text is already its control's name, as a legend's is its group's.
    walk(element, into, {text: false, insideInteractive: context.insideInteractive, items: false});
  } else if (tag !== 'select' && tag !== 'textarea') {
    const items = WIDGET_COLLECTIONS.has(role) || (context.items && (!role || role === 'rowgroup'));
    walk(element, into, {text: context.text && !namesItsControl(element), insideInteractive: context.insideInteractive, items});
  }
  if (block) flushText(into);
}

// A form component's own label, which its control names itself by
// (aria-labelledby) inside the shadow root.
function namesSoleControl(element) {
  if (!element.id) return false;
  const root = element.getRootNode();
  const control = root.nodeType === 11 ? soleControlOf(root.host) : null;
  return !!control && (control.getAttribute('aria-labelledby') || '').split(/\s+/).includes(element.id);
}

// A row of plain cells is one line named by its cells: "row Ada | 37 | Oslo".
function nameRowByCells(row) {
  if (!row.children.length || row.children.some(child => child.kind !== 'text')) return;
  const cells = row.children.map(child => child.line.slice(5)).join(' | ');
  row.children = [];
  row.line = row.line.replace(/^row/, 'row ' + cut(cells, TEXT_LIMIT * 2));
  row.named = true;
}

frameSlots(true);
const outline = node(null, 'container');
if (document.body) walkDocument(document, outline);
else if (document.documentElement) walk(document.documentElement, outline, {text: true, insideInteractive: false});
flushText(outline);

// A control and the element that wraps it (a web component's host, a
// clickable box around a button) are one control to a person: the wrapper
// goes when its only control bears its name.
function controlsUnder(item, found) {
  for (const child of item.children) {
    if (child.kind === 'interactive') found.push(child);
    controlsUnder(child, found);
  }
  return found;
}
function isWrapper(item) {
  if (item.kind !== 'interactive' || HEADER_ROLES.has(item.role) || item.role === 'row' || item.role === 'listitem') return false;
  const controls = controlsUnder(item, []);
  if (controls.length !== 1) return false;
  // A wrapper named by its content may show the control's value as well.
  const control = controls[0];
  return !item.name || [control.name, control.value, clean(control.name + ' ' + control.value)].includes(item.name);
}
// A header, row or item keeps its line, and a clickable box inside it that
// bears the same name goes instead.
function dropInnerTwin(item) {
  if (item.kind !== 'interactive' || !(HEADER_ROLES.has(item.role) || item.role === 'listitem' || item.role === 'treeitem')) return;
  const controls = controlsUnder(item, []);
  if (controls.length === 1 && controls[0].role === 'generic' && item.children.includes(controls[0]) && (!controls[0].name || controls[0].name === item.name)) {
    item.children = item.children.filter(child => child !== controls[0]).concat(controls[0].children);
  }
}

// Containers that hold nothing say nothing; cross-origin frames stay, as
// they explain why part of the page cannot be seen.
function prune(item) {
  const kept = [];
  for (const child of item.children) {
    if (!prune(child)) continue;
    dropInnerTwin(child);
    if (isWrapper(child)) kept.push(...child.children);
    else kept.push(child);
  }
  item.children = kept;
  return item.kind !== 'container' || item.children.length > 0 || item.named;
}
prune(outline);

const lines = [];
const written = new Set();
let length = 0;
let truncated = false;
// Where the documents of frames of other origins go: after their frame's
// line, one level deeper.
const frames = [];
function write(item, depth) {
  for (const child of item.children) {
    if (truncated) return;
    const line = ' '.repeat(depth) + child.line;
    if (length + line.length + 1 > limit) {
      truncated = true;
      return;
    }
    lines.push(line);
    if (child.frame) frames.push({...child.frame, line: lines.length - 1, depth: depth + 1});
    if (child.id) written.add(child.id);
    length += line.length + 1;
    write(child, depth + 1);
  }
}
write(outline, 0);

const result = {snapshot: lines.join('\n'), nextElementNumber: elementRegistry(true).next};
if (args.enhanced) result.elements = elements.filter(element => written.has(element.id));
if (truncated || walkEnded) result.truncated = true;
if (frames.length) result.frames = frames;
// Custom elements that may hide closed shadow roots: the app looks into them
// and asks for the outline again.
const unexplored = askForClosedRoots();
if (unexplored) result.closedHosts = unexplored;
return result;
