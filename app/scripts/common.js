// Helpers shared by every agent page script; each script is this text and its
// own body inside one function, so nothing here lives on in the page.
// They walk the tree as it is drawn: shadow roots in place of their host's
// children, slots by what is assigned to them, same-origin frames inside
// their frame element.

const INTERACTIVE_ROLES = new Set([
  'button', 'link', 'checkbox', 'radio', 'switch', 'textbox', 'searchbox', 'combobox', 'listbox',
  'option', 'slider', 'spinbutton', 'tab', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'treeitem',
]);
// Roles whose name comes from their content when nothing else names them.
const NAME_FROM_CONTENT = new Set([
  'button', 'link', 'heading', 'checkbox', 'radio', 'switch', 'tab', 'menuitem', 'menuitemcheckbox',
  'menuitemradio', 'option', 'treeitem', 'listitem', 'cell', 'columnheader', 'rowheader', 'gridcell', 'tooltip', 'generic',
]);
const SKIPPED_TAGS = new Set(['script', 'style', 'noscript', 'template', 'head', 'meta', 'link', 'title', 'base']);
const NAME_LIMIT = 100;

// A reading walk stops once its answer is full (endWalk) or its time is up,
// so that a giant page is answered at once, cut, and its main thread is free
// for the next call; the answer then says "truncated": true.
const WALK_MILLISECONDS = 4000;
const walkStarted = performance.now();
let walkVisits = 0;
let walkEnded = false;
function walkIsOver() {
  if (!walkEnded && (++walkVisits & 127) === 0 && performance.now() - walkStarted > WALK_MILLISECONDS) walkEnded = true;
  return walkEnded;
}
function endWalk() {
  walkEnded = true;
}

function clean(text) {
  return String(text == null ? '' : text).replace(/\s+/g, ' ').trim();
}

// At most limit UTF-16 units, never splitting a surrogate pair, "…" when cut.
function cut(text, limit) {
  if (text.length <= limit) return text;
  let end = limit;
  const code = text.charCodeAt(end - 1);
  if (code >= 0xd800 && code <= 0xdbff) end--;
  return text.slice(0, end) + '\u2026';
}

function isElement(node) {
  return node != null && node.nodeType === 1;
}

// The computed properties the scripts look at, read once per element:
// each read of a live computed style costs more than the rest of a visit.
const styleCache = new Map();
function styleOf(element) {
  let style = styleCache.get(element);
  if (style === undefined) {
    const view = element.ownerDocument.defaultView;
    const computed = view ? view.getComputedStyle(element) : null;
    style = computed && {
      display: computed.display, visibility: computed.visibility, overflowX: computed.overflowX,
      overflowY: computed.overflowY, cursor: computed.cursor,
    };
    styleCache.set(element, style);
  }
  return style;
}

// Where a frame draws its document inside its own box.
function contentOffset(frame) {
  const box = frame.getBoundingClientRect();
  const view = frame.ownerDocument.defaultView;
  const computed = view ? view.getComputedStyle(frame) : null;
  return {
    x: box.left + frame.clientLeft + (computed ? parseFloat(computed.paddingLeft) || 0 : 0),
    y: box.top + frame.clientTop + (computed ? parseFloat(computed.paddingTop) || 0 : 0),
  };
}

// The document of a same-origin frame element, or null.
function frameDocument(element) {
  if (element.localName !== 'iframe' && element.localName !== 'frame') return null;
  try {
    return element.contentDocument || null;
  } catch (error) {
    return null;
  }
}

function isFrame(element) {
  return element.localName === 'iframe' || element.localName === 'frame';
}

// Closed shadow roots, which no script can reach from their host: the app
// finds them through the browser and gives them to this world, host by host
// (closedRoots().roots.set(host, root)). A custom element that the app has
// already looked at is not asked about again.
const CLOSED_ROOTS_KEY = '__corvaneClosedRoots';
let closedRootsKept = null;
function closedRoots() {
  if (!closedRootsKept) {
    if (!window[CLOSED_ROOTS_KEY]) {
      const kept = {roots: new WeakMap(), lookedAt: new WeakSet(), pending: []};
      Object.defineProperty(window, CLOSED_ROOTS_KEY, {value: kept, configurable: true, writable: true, enumerable: false});
    }
    closedRootsKept = window[CLOSED_ROOTS_KEY];
  }
  return closedRootsKept;
}

// The element's shadow root, open or closed, or null.
function shadowRootOf(element) {
  return element.shadowRoot || closedRoots().roots.get(element) || null;
}

// Custom elements met on a walk that may hide a closed shadow root.
const unexploredHosts = new Set();
function noteUnexploredHost(element) {
  if (!element.localName.includes('-') || element.shadowRoot) return;
  const kept = closedRoots();
  if (!kept.roots.has(element) && !kept.lookedAt.has(element)) unexploredHosts.add(element);
}

// Leaves the custom elements that a reading script met and the app has not
// looked at yet where the app finds them (closedRoots().pending), and says
// how many there are: 0 costs the page no call. Each is asked about once.
function askForClosedRoots() {
  const kept = closedRoots();
  kept.pending = Array.from(unexploredHosts);
  for (const host of kept.pending) kept.lookedAt.add(host);
  return kept.pending.length;
}

// A form component (a custom element whose shadow root wraps one control,
// as a checkbox component wraps an <input type=checkbox>) is one control to
// a person: the control inside acts for the host, and bears the host's name
// when it has none of its own. Null when the root holds no control or more.
const soleControls = new Map();
function soleControlOf(host) {
  if (!isElement(host) || !host.localName.includes('-')) return null;
  const root = shadowRootOf(host);
  if (!root) return null;
  if (soleControls.has(root)) return soleControls.get(root);
  let control = null;
  for (const candidate of root.querySelectorAll('input, select, textarea, button, [role], [tabindex], [contenteditable]')) {
    // A hidden twin that only takes part in the form (aria-hidden) is no control.
    if (!INTERACTIVE_ROLES.has(roleOf(candidate)) || candidate.closest('[aria-hidden="true"]') || !candidate.checkVisibility()) continue;
    if (control) {
      control = null;
      break;
    }
    control = candidate;
  }
  soleControls.set(root, control);
  return control;
}

// The host's name, for the control that acts for it.
function hostNameOf(control) {
  const root = control.getRootNode();
  const host = root.nodeType === 11 ? root.host : null;
  if (!host || soleControlOf(host) !== control) return '';
  return rawName(host, roleOf(host));
}

// Whether the host's text is its control's name (a switch component's
// slotted "Dark mode"), and so no text of its own.
function namesItsControl(host) {
  const control = soleControlOf(host);
  return !!control && !rawName(control, roleOf(control), false);
}

// The child nodes in drawing order.
function childrenOf(node) {
  if (isElement(node)) {
    const root = shadowRootOf(node);
    if (root) return root.childNodes;
    if (node.localName === 'slot') {
      const assigned = node.assignedNodes({flatten: true});
      if (assigned.length) return assigned;
    }
  }
  return node.childNodes;
}

// True when nothing under the element can be seen: display none, a closed
// details' content, aria-hidden or inert.
function hidesSubtree(element) {
  if (SKIPPED_TAGS.has(element.localName)) return true;
  if (element.getAttribute('aria-hidden') === 'true' || element.inert) return true;
  const style = styleOf(element);
  if (!style || style.display === 'none') return true;
  if (style.display !== 'contents' && element.checkVisibility && !element.checkVisibility()) return true;
  // An empty box that clips what overflows it (a collapsed panel).
  if (style.display !== 'contents' && style.overflowX !== 'visible' && style.overflowY !== 'visible') {
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return true;
  }
  return false;
}

// Whether the element itself is drawn (its subtree may still be).
function isShown(element) {
  const style = styleOf(element);
  if (!style || style.visibility !== 'visible') return false;
  if (style.display === 'contents') return true;
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0;
}

function isHiddenForName(element) {
  if (SKIPPED_TAGS.has(element.localName) || element.getAttribute('aria-hidden') === 'true') return true;
  const style = styleOf(element);
  return !style || style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse';
}

function hasSectioningAncestor(element) {
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (['article', 'aside', 'main', 'nav', 'section'].includes(node.localName)) return true;
    const role = node.getAttribute('role');
    if (role && ['article', 'complementary', 'main', 'navigation', 'region'].includes(role)) return true;
  }
  return false;
}

function inputRole(element) {
  const type = (element.getAttribute('type') || 'text').toLowerCase();
  const listed = element.hasAttribute('list');
  switch (type) {
    case 'hidden': return null;
    case 'button': case 'submit': case 'reset': case 'image': case 'file': return 'button';
    case 'checkbox': return element.hasAttribute('switch') ? 'switch' : 'checkbox';
    case 'radio': return 'radio';
    case 'range': return 'slider';
    case 'number': return 'spinbutton';
    case 'search': return listed ? 'combobox' : 'searchbox';
    case 'color': return 'button';
    default: return listed ? 'combobox' : 'textbox';
  }
}

function implicitRole(element) {
  const tag = element.localName;
  switch (tag) {
    case 'a': case 'area': return element.hasAttribute('href') ? 'link' : null;
    case 'button': return 'button';
    case 'input': return inputRole(element);
    case 'select': return element.multiple || element.size > 1 ? 'listbox' : 'combobox';
    case 'textarea': return 'textbox';
    case 'h1': case 'h2': case 'h3': case 'h4': case 'h5': case 'h6': return 'heading';
    case 'nav': return 'navigation';
    case 'main': return 'main';
    case 'aside': return 'complementary';
    case 'search': return 'search';
    case 'header': return hasSectioningAncestor(element) ? null : 'banner';
    case 'footer': return hasSectioningAncestor(element) ? null : 'contentinfo';
    case 'form': return 'form';
    case 'section': return 'region';
    case 'dialog': return 'dialog';
    case 'fieldset': case 'details': case 'optgroup': return 'group';
    case 'summary': return 'button';
    case 'option': return 'option';
    case 'img': return element.getAttribute('alt') === '' ? null : 'img';
    case 'progress': return 'progressbar';
    case 'meter': return 'meter';
    case 'output': return 'status';
    case 'iframe': case 'frame': return 'iframe';
    case 'table': return 'table';
    case 'ul': case 'ol': case 'menu': return 'list';
    case 'li': return 'listitem';
    case 'p': return 'paragraph';
    case 'td': return 'cell';
    case 'th': return 'columnheader';
    case 'tr': return 'row';
  }
  if (isEditableRoot(element)) return 'textbox';
  return null;
}

function isEditableRoot(element) {
  return element.isContentEditable && !(element.parentElement && element.parentElement.isContentEditable);
}

function roleOf(element) {
  const explicit = (element.getAttribute('role') || '').trim().toLowerCase().split(/\s+/)[0];
  if (explicit && explicit !== 'none' && explicit !== 'presentation') return explicit;
  if (explicit && !isFocusable(element)) return null;
  return implicitRole(element);
}

function isFocusable(element) {
  if (element.matches(':disabled')) return false;
  if (element.hasAttribute('tabindex')) return true;
  return ['a', 'button', 'input', 'select', 'textarea', 'summary'].includes(element.localName) || isEditableRoot(element);
}

function headingLevel(element) {
  const match = /^h([1-6])$/.exec(element.localName);
  if (match) return Number(match[1]);
  const level = parseInt(element.getAttribute('aria-level'), 10);
  return level >= 1 ? level : 2;
}

// The text an element contributes to a name made from content.
function contentText(node, budget, skipControls) {
  let text = '';
  for (const child of childrenOf(node)) {
    if (text.length > budget) break;
    if (child.nodeType === 3) {
      text += child.data;
      continue;
    }
    if (!isElement(child) || isHiddenForName(child)) continue;
    const label = clean(child.getAttribute('aria-label'));
    const tag = child.localName;
    if (label) text += ' ' + label + ' ';
    else if (tag === 'img' || tag === 'area') text += child.getAttribute('alt') || '';
    else if (tag === 'svg') {
      const title = Array.from(child.children).find(inner => inner.localName === 'title');
      if (title) text += ' ' + title.textContent + ' ';
    }
    else if (tag === 'br') text += ' ';
    else if (tag === 'input' || tag === 'textarea' || tag === 'select') {
      if (!skipControls) text += ' ' + valueOf(child, roleOf(child)) + ' ';
    } else if (skipControls && tag === 'button') {
      continue;
    } else {
      const style = styleOf(child);
      const block = style && !style.display.startsWith('inline') && style.display !== 'contents';
      const inner = contentText(child, budget - text.length, skipControls);
      text += block ? ' ' + inner + ' ' : inner;
    }
  }
  return text;
}

function textOfReferences(element, attribute) {
  const ids = (element.getAttribute(attribute) || '').trim();
  if (!ids) return '';
  const root = element.getRootNode();
  const parts = [];
  for (const id of ids.split(/\s+/)) {
    const target = (root.getElementById ? root.getElementById(id) : null) || element.ownerDocument.getElementById(id);
    if (target) parts.push(clean(target.getAttribute('aria-label')) || clean(contentText(target, 400, false)));
  }
  return clean(parts.join(' '));
}

// The labels of each control, gathered once per document or shadow root:
// a control's own list is looked up through the whole document each time.
const labelsByRoot = new Map();
function labelsOf(element) {
  // A form component (a form-associated custom element) has labels too.
  if (!('labels' in element) && !element.localName.includes('-')) return [];
  const root = element.getRootNode();
  let byControl = labelsByRoot.get(root);
  if (!byControl) {
    byControl = new Map();
    if (root.querySelectorAll) {
      for (const label of root.querySelectorAll('label')) {
        const control = label.control;
        if (!control) continue;
        if (!byControl.has(control)) byControl.set(control, []);
        byControl.get(control).push(label);
      }
    }
    labelsByRoot.set(root, byControl);
  }
  return byControl.get(element) || [];
}

function labelText(element) {
  const labels = labelsOf(element);
  if (!labels.length) return '';
  return clean(Array.from(labels, label => contentText(label, 400, true)).join(' '));
}

function nameOf(element, role) {
  const name = rawName(element, role);
  return cut(name, NAME_LIMIT);
}

function rawName(element, role, fromHost = true) {
  const referenced = textOfReferences(element, 'aria-labelledby');
  if (referenced) return referenced;
  const label = clean(element.getAttribute('aria-label'));
  if (label) return label;
  const tag = element.localName;
  if (tag === 'input') {
    const type = (element.getAttribute('type') || 'text').toLowerCase();
    if (type === 'submit' || type === 'reset' || type === 'button') {
      const value = clean(element.value);
      if (value || type === 'button') return value;
      return type === 'submit' ? 'Submit' : 'Reset';
    }
    if (type === 'image') return clean(element.getAttribute('alt')) || clean(element.value) || 'Submit';
  }
  if (['input', 'select', 'textarea', 'button', 'meter', 'progress', 'output'].includes(tag) || tag.includes('-')) {
    const labelled = labelText(element);
    if (labelled) return labelled;
  }
  if (tag === 'fieldset') {
    const legend = Array.from(element.children).find(child => child.localName === 'legend');
    if (legend) return clean(contentText(legend, 400, true));
  }
  if (tag === 'img' || tag === 'area') {
    const alt = clean(element.getAttribute('alt'));
    if (alt) return alt;
  }
  if (tag === 'table' && element.caption) return clean(contentText(element.caption, 400, true));
  if (tag === 'figure') {
    const caption = Array.from(element.children).find(child => child.localName === 'figcaption');
    if (caption) return clean(contentText(caption, 400, true));
  }
  if (tag === 'summary' || NAME_FROM_CONTENT.has(role || 'generic')) {
    const fromContent = clean(contentText(element, NAME_LIMIT * 2, false));
    if (fromContent) return fromContent;
  }
  const hostName = fromHost ? hostNameOf(element) : '';
  if (hostName) return hostName;
  const title = clean(element.getAttribute('title'));
  if (title) return title;
  if (tag === 'input' || tag === 'textarea') return clean(element.getAttribute('placeholder'));
  return clean(element.getAttribute('aria-placeholder'));
}

function isTextField(element) {
  if (element.localName === 'textarea') return true;
  if (element.localName !== 'input') return false;
  return !['button', 'submit', 'reset', 'image', 'checkbox', 'radio', 'range', 'color', 'file', 'hidden'].includes((element.getAttribute('type') || 'text').toLowerCase());
}

// The current value as the person sees it, '' when it has none; a
// password's value is never shown.
function valueOf(element, role) {
  const tag = element.localName;
  if (tag === 'select') {
    return Array.from(element.selectedOptions, option => clean(option.label || option.text)).join(', ');
  }
  if (tag === 'input') {
    const type = (element.getAttribute('type') || 'text').toLowerCase();
    if (type === 'password') return element.value ? '***' : '';
    if (type === 'file') return Array.from(element.files || [], file => file.name).join(', ');
    if (isTextField(element) || type === 'range' || type === 'color') return element.value;
    return '';
  }
  if (tag === 'textarea' || tag === 'progress' || tag === 'meter' || tag === 'output') return String(element.value);
  if (role === 'textbox' || role === 'searchbox' || role === 'combobox') {
    if (element.isContentEditable) return element.innerText;
    const text = element.getAttribute('aria-valuetext');
    return text != null ? text : element.textContent;
  }
  if (['slider', 'spinbutton', 'progressbar', 'meter', 'scrollbar'].includes(role)) {
    const text = element.getAttribute('aria-valuetext');
    if (text != null) return text;
    return element.getAttribute('aria-valuenow') || '';
  }
  return '';
}

// The deepest focused element, through shadow roots and same-origin frames.
function focusedElement() {
  let focused = document.activeElement;
  for (;;) {
    const root = focused && shadowRootOf(focused);
    if (root && root.activeElement) focused = root.activeElement;
    else if (focused && isFrame(focused) && frameDocument(focused) && frameDocument(focused).activeElement) focused = frameDocument(focused).activeElement;
    else return focused;
  }
}

function ariaState(element, name) {
  const value = element.getAttribute('aria-' + name);
  return value == null ? null : value.trim().toLowerCase();
}

function isDisabled(element) {
  if (element.matches(':disabled')) return true;
  for (let node = element; node; node = node.parentElement) {
    if (ariaState(node, 'disabled') === 'true') return true;
  }
  return false;
}

function statesOf(element, role) {
  const states = [];
  const tag = element.localName;
  if (isDisabled(element)) states.push('disabled');
  if (tag === 'input' && (element.type === 'checkbox' || element.type === 'radio')) {
    if (element.indeterminate) states.push('mixed');
    else if (element.checked) states.push('checked');
  } else {
    const checked = ariaState(element, 'checked');
    if (checked === 'true') states.push('checked');
    else if (checked === 'mixed') states.push('mixed');
  }
  if (ariaState(element, 'selected') === 'true') states.push('selected');
  const pressed = ariaState(element, 'pressed');
  if (pressed === 'true') states.push('pressed');
  else if (pressed === 'mixed') states.push('mixed');
  const expanded = ariaState(element, 'expanded');
  if (tag === 'summary' && element.parentElement && element.parentElement.localName === 'details') {
    states.push(element.parentElement.open ? 'expanded' : 'collapsed');
  } else if (expanded === 'true') states.push('expanded');
  else if (expanded === 'false') states.push('collapsed');
  if (element.required || ariaState(element, 'required') === 'true') states.push('required');
  if ((element.readOnly && isTextField(element)) || ariaState(element, 'readonly') === 'true') states.push('readonly');
  const invalid = ariaState(element, 'invalid');
  if ((invalid && invalid !== 'false') || element.matches(':user-invalid')) states.push('invalid');
  if (element === focusedElement()) states.push('focused');
  return states;
}

// A label that names a control that is drawn.
function labelsShownControl(element) {
  if (element.localName !== 'label') return false;
  const control = element.control;
  return !!control && !hidesSubtree(control) && isShown(control);
}

// Collections whose items a person picks: a pointer cursor on the whole
// collection does not make its items one target.
const COLLECTION_ROLES = new Set(['list', 'listbox', 'menu', 'menubar', 'tree', 'treegrid', 'grid', 'table', 'rowgroup', 'tablist', 'radiogroup']);

// A cursor that says "press here": pointing, or grabbing something to drag.
function isHandCursor(cursor) {
  return cursor === 'pointer' || cursor === 'grab' || cursor === 'move';
}

// Elements a person can act on: controls, links, ARIA widgets, anything
// focusable by tab, what can be dragged, and the outermost element that
// shows a pointer (or grab) cursor.
function isInteractive(element, role, insideClickable) {
  if (role === 'option' && element.localName === 'option') return false;
  if (INTERACTIVE_ROLES.has(role)) return true;
  // A label acts for its control; only one whose control is not drawn (a
  // styled toggle) is what a person clicks.
  if ((element.localName === 'label' && labelsShownControl(element)) || element.localName === 'iframe') return false;
  if (element.hasAttribute('tabindex') && element.tabIndex >= 0) return true;
  if (element.hasAttribute('onclick')) return true;
  // Drag libraries mark what they let a person drag.
  if (element.getAttribute('draggable') === 'true' || element.classList.contains('ui-sortable-handle') || element.classList.contains('ui-draggable')) return true;
  if (insideClickable) return false;
  const style = styleOf(element);
  if (!style || !isHandCursor(style.cursor)) return false;
  const parent = element.parentElement || (element.getRootNode().host || null);
  const parentStyle = parent ? styleOf(parent) : null;
  return !parentStyle || parentStyle.cursor !== style.cursor || COLLECTION_ROLES.has(roleOf(parent));
}

// Where the frame that holds a document draws it, in the top viewport.
function frameOffset(doc) {
  let x = 0, y = 0;
  for (let current = doc; current && current !== document;) {
    const frame = current.defaultView && current.defaultView.frameElement;
    if (!frame) break;
    const offset = contentOffset(frame);
    x += offset.x;
    y += offset.y;
    current = frame.ownerDocument;
  }
  return {x, y};
}

// Whether every frame around the document is drawn (the document's own
// styles cannot say that its frame element is hidden).
function framesShown(doc) {
  for (let current = doc; current && current !== document;) {
    const frame = current.defaultView && current.defaultView.frameElement;
    if (!frame || !frame.checkVisibility({visibilityProperty: true})) return false;
    current = frame.ownerDocument;
  }
  return true;
}

function round(number) {
  return Math.round(number * 10) / 10;
}

function boxOf(element) {
  const box = element.getBoundingClientRect();
  const offset = frameOffset(element.ownerDocument);
  return {x: round(box.left + offset.x), y: round(box.top + offset.y), width: round(box.width), height: round(box.height)};
}

// The element IDs of this document: one registry in the top window, made
// again when the document is replaced; numbers only ever grow, and a new
// registry starts where the tool layer says (past every number it gave out).
const REGISTRY_KEY = '__corvaneElementIds';
function elementRegistry(create) {
  let registry = window[REGISTRY_KEY];
  if (registry && registry.document === document) {
    // The page's other frames give out numbers from the same count.
    if (create) registry.next = Math.max(registry.next, Number(args.firstElementNumber) || 1);
    return registry;
  }
  if (!create) return registry ? {stale: true} : null;
  const first = Math.max(Number(args.firstElementNumber) || 1, registry ? registry.next : 1);
  registry = {document, first, next: first, byNumber: new Map(), byElement: new WeakMap()};
  Object.defineProperty(window, REGISTRY_KEY, {value: registry, configurable: true, writable: true, enumerable: false});
  return registry;
}

function elementIdOf(element) {
  const registry = elementRegistry(true);
  let number = registry.byElement.get(element);
  if (number === undefined) {
    number = registry.next++;
    registry.byElement.set(element, number);
    registry.byNumber.set(number, new WeakRef(element));
  }
  return 'sub-' + number;
}

// Frames whose document this world cannot reach (another origin): each is
// kept under a number for the app, which runs the scripts inside it, and
// comes with where it draws its document in this world's viewport.
const FRAME_SLOTS_KEY = '__corvaneFrameSlots';
function frameSlots(fresh) {
  if (fresh || !Array.isArray(window[FRAME_SLOTS_KEY])) {
    Object.defineProperty(window, FRAME_SLOTS_KEY, {value: [], configurable: true, writable: true, enumerable: false});
  }
  return window[FRAME_SLOTS_KEY];
}
function frameSlotOf(frame) {
  const slots = frameSlots(false);
  let slot = slots.indexOf(frame);
  if (slot < 0) slot = slots.push(frame) - 1;
  const offset = contentOffset(frame);
  const outer = frameOffset(frame.ownerDocument);
  return {slot, x: round(offset.x + outer.x), y: round(offset.y + outer.y)};
}

function existingIdOf(element) {
  const registry = elementRegistry(false);
  const number = registry && !registry.stale ? registry.byElement.get(element) : undefined;
  return number === undefined ? null : 'sub-' + number;
}

// Whether the element is still part of this page: connected, and inside
// this document or a frame that still shows its document.
function isInPage(element) {
  let node = element;
  for (;;) {
    if (!node.isConnected) return false;
    const root = node.getRootNode();
    if (root.nodeType === 11 && root.host) {
      node = root.host;
      continue;
    }
    if (root === document) return true;
    const frame = root.defaultView && root.defaultView.frameElement;
    if (!frame || frame.contentDocument !== root) return false;
    node = frame;
  }
}

// Shadow roots and same-origin frame documents under a root, in document
// order, the nested ones included.
function nestedRoots(root) {
  const roots = [];
  const visit = (scope) => {
    const walker = (scope.ownerDocument || scope).createTreeWalker(scope, 1);
    for (let element = walker.nextNode(); element; element = walker.nextNode()) {
      noteUnexploredHost(element);
      const shadow = shadowRootOf(element);
      if (shadow) {
        roots.push(shadow);
        visit(shadow);
      }
      const inner = frameDocument(element);
      if (inner) {
        roots.push(inner);
        visit(inner);
      }
    }
  };
  visit(root);
  return roots;
}

// The first element that the selector matches: in the document, else in
// its shadow roots and frames. An invalid selector throws the browser's
// SyntaxError.
function querySelectorDeep(selector) {
  const found = document.querySelector(selector);
  if (found) return found;
  for (const root of nestedRoots(document)) {
    const inner = root.querySelector(selector);
    if (inner) return inner;
  }
  return null;
}

// {element} or {error}: elementId first, else selector.
function resolveTarget(elementId, selector) {
  if (elementId != null && elementId !== '') {
    const match = /^\[?sub-(\d+)\]?$/.exec(String(elementId).trim());
    if (!match) return {error: 'element ID "' + elementId + '" is not one that take_snapshot gives out (they look like sub-12); take a snapshot and use an ID from it'};
    const id = 'sub-' + match[1];
    const number = Number(match[1]);
    const registry = elementRegistry(false);
    if (!registry || registry.stale || number < registry.first) {
      return {error: 'element ' + id + ' belongs to an earlier document: the page has loaded a new one since that snapshot; take a new snapshot'};
    }
    if (number >= registry.next) return {error: 'element ' + id + ' was never given out on this page; take a new snapshot and use an ID from it'};
    const reference = registry.byNumber.get(number);
    const element = reference && reference.deref();
    if (!element || !isInPage(element)) return {error: 'element ' + id + ' is no longer in the page; take a new snapshot'};
    return {element};
  }
  if (selector != null && selector !== '') {
    let element;
    try {
      element = querySelectorDeep(String(selector));
    } catch (error) {
      return {error: error.message};
    }
    if (!element) return {error: 'no element matches selector: ' + selector};
    // A selector of a form component means the control it wraps.
    return {element: soleControlOf(element) || element};
  }
  return {error: 'no element given: pass elementId (from take_snapshot) or selector'};
}

// A CSS selector that finds the element again within its own document or
// shadow root: its id when unique there, else a path of child steps (with
// :nth-of-type where a sibling has the same tag) from the nearest ancestor
// with a unique id, or from the body.
function selectorOf(element) {
  const root = element.getRootNode();
  const unique = (node) => {
    if (!node.id) return false;
    try {
      return root.querySelectorAll('#' + CSS.escape(node.id)).length === 1;
    } catch (error) {
      return false;
    }
  };
  const steps = [];
  let node = element;
  for (; isElement(node); node = node.parentElement) {
    if (unique(node)) {
      steps.unshift('#' + CSS.escape(node.id));
      break;
    }
    if (node.localName === 'body' || node.localName === 'html') {
      steps.unshift(node.localName);
      break;
    }
    let position = 1;
    let alike = false;
    for (let sibling = node.previousElementSibling; sibling; sibling = sibling.previousElementSibling) {
      if (sibling.localName === node.localName) position++;
    }
    for (let sibling = node.nextElementSibling; sibling && !alike; sibling = sibling.nextElementSibling) {
      alike = sibling.localName === node.localName;
    }
    const tag = CSS.escape(node.localName);
    steps.unshift(position > 1 || alike ? tag + ':nth-of-type(' + position + ')' : tag);
  }
  return steps.join('>');
}

// A short description of an element for messages: "div.modal-backdrop".
function shortDescription(element) {
  const id = existingIdOf(element);
  if (id) return id;
  let text = element.localName;
  if (element.id) return text + '#' + element.id;
  const first = (element.getAttribute('class') || '').trim().split(/\s+/)[0];
  if (first) text += '.' + first;
  return text;
}

// The topmost element at a point of the top viewport, through shadow roots
// and same-origin frames.
function deepElementFromPoint(x, y) {
  let hit = document.elementFromPoint(x, y);
  while (hit) {
    const root = shadowRootOf(hit);
    if (root) {
      const inner = root.elementFromPoint(x, y);
      if (inner && inner !== hit) {
        hit = inner;
        continue;
      }
    }
    const inner = frameDocument(hit);
    if (!inner) return hit;
    const offset = contentOffset(hit);
    x -= offset.x;
    y -= offset.y;
    hit = inner.elementFromPoint(x, y);
  }
  return null;
}

// Whether node is the ancestor or inside it, as the page is drawn: what is
// slotted into an element counts as inside it, across shadow roots and frames.
function isWithin(node, ancestor) {
  for (let current = node; current;) {
    if (current === ancestor) return true;
    if (current.assignedSlot) {
      current = current.assignedSlot;
      continue;
    }
    const parent = current.parentNode;
    if (!parent) return false;
    if (parent.nodeType === 11) current = parent.host || null;
    else if (parent.nodeType === 9) current = parent.defaultView ? parent.defaultView.frameElement : null;
    else current = parent;
  }
  return false;
}

// Whether the element is a shadow host that the node lives in: a hit test
// that stops at the host of a control stands for the control.
function isHostOf(element, node) {
  for (let root = node.getRootNode(); root && root.host; root = root.host.getRootNode()) {
    if (root.host === element) return true;
  }
  return false;
}

// What the app keeps per window of this world (never seen by the page's
// own scripts, which live in another world): where the app's scripted
// pointer is, and the presses the browser delivered there.
const PRESS_STATE_KEY = '__corvanePresses';
function pressState(view) {
  let state = view[PRESS_STATE_KEY];
  if (!state) {
    state = {over: null, count: 0, targets: []};
    Object.defineProperty(view, PRESS_STATE_KEY, {value: state, configurable: true, writable: true, enumerable: false});
  }
  return state;
}

// Watches the presses the browser delivers to the window, from before the
// page's own listeners see them: the app asks afterwards what its press
// reached. Answers how many it has seen so far.
function watchPresses(view) {
  const state = pressState(view);
  if (!state.watching) {
    state.watching = true;
    const seen = (event) => {
      if (!event.isTrusted) return;
      // A pointer down and the mouse down that follows it are one press.
      const last = state.targets[state.targets.length - 1];
      if (event.type === 'mousedown' && last && last.pointer && last.time === event.timeStamp) return;
      state.count++;
      state.targets.push({target: event.composedPath()[0], pointer: event.type === 'pointerdown', time: event.timeStamp, number: state.count});
      if (state.targets.length > 8) state.targets.shift();
    };
    view.addEventListener('pointerdown', seen, {capture: true});
    view.addEventListener('mousedown', seen, {capture: true});
  }
  return state.count;
}

// Whether a press on node counts as one on the element, as a person's does:
// inside it (a closed shadow root's content is seen as its host), or on a
// label of it.
function pressLandsOn(node, element) {
  if (isWithin(node, element) || isHostOf(node, element)) return true;
  const label = node.closest ? node.closest('label') : null;
  return !!label && label.control === element;
}
