// The element drawn topmost at a point of the top viewport (args.x, args.y),
// through open shadow roots and same-origin frames, as answers name the
// element acted on: {"element": {id, role, name} or null, "pressesSeen",
// "nextElementNumber"} (pressesSeen: as describe.js counts them).
// A text or an icon inside a button stands for the button: the hit's nearest
// ancestor that a person can act on is named, else the hit itself. With
// args.focused, the element that has the focus instead (null for none).

function actionableAncestor(element) {
  for (let node = element; isElement(node); node = node.parentElement || (node.getRootNode().host || null)) {
    if (node.localName === 'body' || node.localName === 'html') break;
    if (isInteractive(node, roleOf(node), false)) return node;
  }
  return element;
}

function summaryOfElement(element) {
  const role = roleOf(element);
  return {id: elementIdOf(element), role: role || 'generic', name: nameOf(element, role)};
}

if (args.focused) {
  const focused = focusedElement();
  const element = focused && focused !== document.body && focused !== document.documentElement ? summaryOfElement(focused) : null;
  return {element, nextElementNumber: elementRegistry(true).next};
}
if (!(args.x >= 0 && args.y >= 0 && args.x < window.innerWidth && args.y < window.innerHeight)) {
  return {error: 'the point (' + args.x + ', ' + args.y + ') is outside the viewport, which is ' + window.innerWidth + ' by ' + window.innerHeight + ' CSS pixels; take_enhanced_snapshot gives the boxes of the elements in view'};
}
const hit = deepElementFromPoint(args.x, args.y);
let element = null;
let pressesSeen = 0;
if (hit) {
  const aimed = actionableAncestor(hit);
  element = summaryOfElement(aimed);
  if (aimed.ownerDocument.defaultView) pressesSeen = watchPresses(aimed.ownerDocument.defaultView);
}
return {element, pressesSeen, nextElementNumber: elementRegistry(true).next};
