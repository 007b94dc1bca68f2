// What an input tool needs to know about its element before acting, as
// JSON: {"element":{id, role, name, tag, value, states, box}, "visible",
// "inViewport", "coveredBy", "nextElementNumber"} or {"error"}. With
// args.scroll it first scrolls the element to the middle of the view; the
// hit test looks at the centre of its box and names whatever else is drawn
// there.

const target = resolveTarget(args.elementId, args.selector);
if (target.error) return {error: target.error};
const element = target.element;
if (args.scroll) element.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'});

// The topmost element at a point of the top viewport, through open shadow
// roots and same-origin frames.
function deepElementFromPoint(x, y) {
  let hit = document.elementFromPoint(x, y);
  while (hit) {
    if (hit.shadowRoot) {
      const inner = hit.shadowRoot.elementFromPoint(x, y);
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

// Whether node is the ancestor or inside it, across shadow roots and frames.
function isWithin(node, ancestor) {
  for (let current = node; current;) {
    if (current === ancestor) return true;
    const parent = current.parentNode;
    if (!parent) return false;
    if (parent.nodeType === 11) current = parent.host || null;
    else if (parent.nodeType === 9) current = parent.defaultView ? parent.defaultView.frameElement : null;
    else current = parent;
  }
  return false;
}

const role = roleOf(element);
const box = boxOf(element);
const result = {
  element: {
    id: elementIdOf(element), role: role || 'generic', name: nameOf(element, role), tag: element.localName,
    value: cut(clean(valueOf(element, role)), 100) || null, states: statesOf(element, role), box,
  },
  visible: element.checkVisibility({visibilityProperty: true}) && framesShown(element.ownerDocument) && box.width > 0 && box.height > 0,
};
const x = box.x + box.width / 2;
const y = box.y + box.height / 2;
result.inViewport = x >= 0 && y >= 0 && x < window.innerWidth && y < window.innerHeight;
if (result.visible && result.inViewport) {
  const hit = deepElementFromPoint(x, y);
  // A label stands for its control: clicking it acts on the control.
  const label = hit && hit.closest('label');
  if (hit && !isWithin(hit, element) && !(label && label.control === element)) result.coveredBy = shortDescription(hit);
}
result.nextElementNumber = elementRegistry(true).next;
return result;
