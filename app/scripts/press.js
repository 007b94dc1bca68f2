// A press at a point of this frame's viewport (args.x, args.y) made of the
// page's own events, for pages where the browser's own press would bring
// the page's window in front of the person's. The element drawn topmost
// there, through shadow roots and same-origin frames, gets what a person's
// press gives it: the pointer comes over it and moves, goes down, the focus
// and the caret move as a press moves them, then up and click (whose
// default actions, a label's for its control and a checkbox's toggle among
// them, the browser runs as for a person's click).
//
// Before any event, the press must land on the element aimed at
// (args.expectedId, when this frame's document gave it out: expectedHere),
// or inside it; args.reached says that a frame around this one already lies
// inside it. Answers:
//   {descend: {slot, x, y}, reached}: the point falls in a frame of another
//     origin, which the app asks next with the point in its own viewport;
//   {error}: the press would land elsewhere ("the press at (x, y) landed on
//     div.overlay, not on sub-12"), or on nothing; nothing was sent;
//   {pressed: true} once sent (with args.dispatch), or {reached: true}
//     when only asked whether it would land.
// args.at is the point in the top viewport, for messages.

function composedParent(node) {
  if (node.assignedSlot) return node.assignedSlot;
  const parent = node.parentNode;
  if (!parent) return null;
  return parent.nodeType === 11 ? parent.host || null : parent.nodeType === 1 ? parent : null;
}

// The element and its ancestors as the page is drawn, innermost first.
function chainOf(element) {
  const chain = [];
  for (let node = element; node; node = composedParent(node)) chain.push(node);
  return chain;
}

// The element a press gives the focus to: the nearest that takes it.
function focusTargetOf(element) {
  for (let node = element; node; node = composedParent(node)) {
    if (node.localName === 'body' || node.localName === 'html') return null;
    const root = shadowRootOf(node);
    if (root && root.delegatesFocus) return node;
    if (isEditableRoot(node)) return node;
    if (node.hasAttribute('tabindex') || (['a', 'area'].includes(node.localName) && node.hasAttribute('href'))) return isDisabled(node) ? null : node;
    if (['button', 'input', 'select', 'textarea', 'summary', 'iframe'].includes(node.localName)) return node.matches(':disabled') ? null : node;
  }
  return null;
}

// Where a person's press puts the caret: in a text field after its text,
// in an editable region at the point.
function placeCaret(element, view, x, y) {
  if (isTextField(element)) {
    try {
      element.setSelectionRange(element.value.length, element.value.length);
    } catch (error) {
      // Fields such as email take no selection; the focus put the caret.
    }
    return;
  }
  if (!element.isContentEditable) return;
  const doc = view.document;
  const selection = doc.getSelection();
  const range = doc.createRange();
  const position = doc.caretPositionFromPoint ? doc.caretPositionFromPoint(x, y) : null;
  if (position && position.offsetNode && element.contains(position.offsetNode)) {
    range.setStart(position.offsetNode, position.offset);
  } else {
    range.selectNodeContents(element);
    range.collapse(false);
  }
  selection.removeAllRanges();
  selection.addRange(range);
}

// The element drawn topmost at the point of the document, inside its
// shadow roots (the closed ones the app has found too).
function hitIn(doc, x, y) {
  let hit = doc.elementFromPoint(x, y);
  for (let root = hit && shadowRootOf(hit); root; root = shadowRootOf(hit)) {
    const inner = root.elementFromPoint(x, y);
    if (!inner || inner === hit) break;
    hit = inner;
  }
  return hit;
}

// The pointer comes over the target and moves there; if the page then
// draws something else at the point (a cover that comes as the pointer
// arrives), the press goes there, as a person's would: {error} when that
// misses the aim, before the button goes down.
function dispatchPress(target, view, x, y, lands) {
  const hover = pressState(view);
  const base = {bubbles: true, cancelable: true, composed: true, view, clientX: x, clientY: y, screenX: x, screenY: y, button: 0};
  const pointer = {...base, pointerId: 1, pointerType: 'mouse', isPrimary: true, width: 1, height: 1};
  const send = (type, element, fields) => element.dispatchEvent(type.startsWith('pointer') ? new view.PointerEvent(type, {...pointer, ...fields}) : new view.MouseEvent(type, {...base, ...fields}));
  // Over, out, enter and leave as the pointer comes to the target from where it was.
  const before = hover.over && hover.over.isConnected ? hover.over : null;
  if (before !== target) {
    const left = before ? chainOf(before) : [];
    const entered = chainOf(target);
    const stays = new Set(entered.filter(node => left.includes(node)));
    const cross = (kind, from, to) => {
      if (from) {
        send(kind + 'out', from, {buttons: 0, relatedTarget: to});
        for (const node of left) if (!stays.has(node)) send(kind + 'leave', node, {bubbles: false, cancelable: false, buttons: 0, relatedTarget: to});
      }
      send(kind + 'over', to, {buttons: 0, relatedTarget: from});
      for (const node of entered.slice().reverse()) if (!stays.has(node)) send(kind + 'enter', node, {bubbles: false, cancelable: false, buttons: 0, relatedTarget: from});
    };
    cross('pointer', before, target);
    cross('mouse', before, target);
    hover.over = target;
  }
  send('pointermove', target, {buttons: 0});
  send('mousemove', target, {buttons: 0});
  const now = hitIn(view.document, x, y);
  if (now && now !== target) {
    if (!lands(now)) return {error: at + ' landed on ' + shortDescription(now) + ', not on ' + aimed};
    target = now;
  }
  const down = {buttons: 1, pressure: 0.5, detail: 1};
  const up = {buttons: 0, pressure: 0, detail: 1};
  // A page that cancels pointerdown gets no mouse down or up; one that
  // cancels mousedown keeps the focus where it was.
  const pointerGoesOn = send('pointerdown', target, down);
  const mouseGoesOn = pointerGoesOn ? send('mousedown', target, down) : true;
  if (mouseGoesOn) {
    const focusTarget = focusTargetOf(target);
    if (focusTarget) {
      if (focusedElement() !== focusTarget) focusTarget.focus({preventScroll: true});
      placeCaret(focusTarget, view, x, y);
    } else {
      const active = view.document.activeElement;
      if (active && active !== view.document.body && !isWithin(target, active)) active.blur();
    }
  }
  send('pointerup', target, up);
  if (pointerGoesOn) send('mouseup', target, up);
  send('click', target, up);
  return {pressed: true};
}

const at = 'the press at (' + round(args.at.x) + ', ' + round(args.at.y) + ')';
const aimed = args.expectedId || null;
let expected = null;
if (aimed && args.expectedHere) {
  const found = resolveTarget(aimed, null);
  if (found.error) return {error: found.error};
  expected = found.element;
}
const lands = (node) => !!expected && pressLandsOn(node, expected);
let reached = !aimed || Boolean(args.reached);
let view = window, x = args.x, y = args.y;
let hit = hitIn(document, x, y);
while (hit && isFrame(hit)) {
  const offset = contentOffset(hit);
  const inner = frameDocument(hit);
  if (!inner) {
    // A frame of another origin: its own world carries the press on.
    reached = reached || lands(hit);
    if (!reached && expected) return {error: at + ' landed on ' + shortDescription(hit) + ', not on ' + aimed};
    const slots = frameSlots(false);
    let slot = slots.indexOf(hit);
    if (slot < 0) slot = slots.push(hit) - 1;
    return {descend: {slot, x: x - offset.x, y: y - offset.y}, reached};
  }
  x -= offset.x;
  y -= offset.y;
  view = inner.defaultView;
  hit = hitIn(inner, x, y);
}
if (!hit) return {error: at + ' reached no element' + (aimed ? ', not ' + aimed : '')};
if (!reached && !lands(hit)) return {error: at + ' landed on ' + shortDescription(hit) + ', not on ' + aimed};
if (!args.dispatch) return {reached: true};
return dispatchPress(hit, view, x, y, (node) => !aimed || reached || lands(node));
