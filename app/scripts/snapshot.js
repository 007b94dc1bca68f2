// The outline of the page that agents read most, so every character counts:
// one line per meaningful node, one space of indent per level, as
//   role name [sub-N] states: value
// for elements a person can act on, "hN name" for headings, a bare role and
// name for landmarks, groups, dialogs and frames that hold something, and
// "text ..." for visible text between them (cut short: get_page_content has
// it whole). Names are not quoted: the ID ends the name, the line ends the
// rest. With args.enhanced it also lists every control of the outline with
// its ID, states and box in the top viewport.

const TEXT_LIMIT = 100;
const OPTION_LIMIT = 100;
const CONTAINER_ROLES = new Set([
  'banner', 'navigation', 'main', 'complementary', 'contentinfo', 'search', 'form', 'region', 'dialog',
  'alertdialog', 'alert', 'status', 'group', 'radiogroup', 'tablist', 'menu', 'menubar', 'toolbar', 'tree',
  'grid', 'tabpanel', 'iframe',
]);
// Containers that say nothing without a name.
const NAMED_ONLY = new Set(['form', 'region', 'group', 'radiogroup', 'status', 'tablist', 'menu', 'menubar', 'toolbar', 'tree', 'grid', 'tabpanel']);

const elements = [];

function node(line, kind, id) {
  return {line, kind, id, children: [], text: ''};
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

function interactiveLine(element, role) {
  const id = elementIdOf(element);
  const name = nameOf(element, role);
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

// context.text: whether text here is worth a line (not inside a control's
// or a label's name); context.insideInteractive: under an element with a
// line of its own, where only further controls get lines.
function walk(parentNode, into, context) {
  const style = isElement(parentNode) ? styleOf(parentNode) : null;
  const drawn = !style || style.visibility === 'visible';
  for (const child of childrenOf(parentNode)) {
    if (child.nodeType === 3) {
      if (context.text && drawn) into.text += child.data;
    } else if (isElement(child)) {
      visit(child, into, context);
    }
  }
}

function visit(element, into, context) {
  if (hidesSubtree(element)) return;
  const style = styleOf(element);
  const drawn = style.visibility === 'visible';
  const block = isBlock(style);
  if (block) flushText(into);
  else if (style.display === 'table-cell' && context.text) into.text += ' | ';

  const role = roleOf(element);
  const tag = element.localName;
  if (drawn && isInteractive(element, role, context.insideInteractive) && isShown(element)) {
    const item = node(interactiveLine(element, role), 'interactive', elementIdOf(element));
    append(into, item);
    if (tag === 'select') {
      const options = optionsLine(element);
      if (options) item.children.push(node(options, 'text'));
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
  } else if (CONTAINER_ROLES.has(role) && !context.insideInteractive && !(NAMED_ONLY.has(role) && !nameOf(element, role))) {
    const frame = isFrame(element);
    const inner = frame ? frameDocument(element) : null;
    const name = nameOf(element, role);
    const container = node(role + (name ? ' ' + name : ''), frame && !inner ? 'frame' : 'container');
    if (frame && !inner) container.line += ' cross-origin';
    const existing = existingIdOf(element);
    if (existing) container.line += ' [' + existing + ']';
    append(into, container);
    // A frame that is not drawn hides its whole document.
    if (inner && inner.body && drawn) walk(inner.body, container, {text: true, insideInteractive: false});
    else if (!frame) walk(element, container, {text: true, insideInteractive: false});
    flushText(container);
  } else if (labelsShownControl(element) || (tag === 'legend' && element.parentElement && element.parentElement.localName === 'fieldset')) {
    // A label's text is already its control's name, as a legend's is its group's.
    walk(element, into, {text: false, insideInteractive: context.insideInteractive});
  } else if (tag !== 'select' && tag !== 'textarea' && !isFrame(element)) {
    walk(element, into, context);
  }
  if (block) flushText(into);
}

const outline = node(null, 'container');
const start = document.body || document.documentElement;
if (start) {
  walk(start, outline, {text: true, insideInteractive: false});
  flushText(outline);
}

// Containers that hold nothing say nothing; cross-origin frames stay, as
// they explain why part of the page cannot be seen.
function prune(item) {
  item.children = item.children.filter(prune);
  return item.kind !== 'container' || item.children.length > 0;
}
prune(outline);

const limit = Number(args.maxCharacters) || 50000;
const lines = [];
const written = new Set();
let length = 0;
let truncated = false;
function write(item, depth) {
  for (const child of item.children) {
    if (truncated) return;
    const line = ' '.repeat(depth) + child.line;
    if (length + line.length + 1 > limit) {
      truncated = true;
      return;
    }
    lines.push(line);
    if (child.id) written.add(child.id);
    length += line.length + 1;
    write(child, depth + 1);
  }
}
write(outline, 0);

const result = {snapshot: lines.join('\n'), nextElementNumber: elementRegistry(true).next};
if (args.enhanced) result.elements = elements.filter(element => written.has(element.id));
if (truncated) result.truncated = true;
return result;
