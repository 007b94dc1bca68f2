// What an input tool needs to know about its element before acting, as
// JSON: {"element":{id, role, name, tag, value, states, box}, "visible",
// "inViewport", "coveredBy", "nextElementNumber"} or {"error"}. With
// args.scroll it first scrolls the element to the middle of the view; the
// hit test looks at the centre of its box and names whatever else is drawn
// there. "pressesSeen" counts the presses the element's window has got, for
// the app to ask after its own what it reached.

const target = resolveTarget(args.elementId, args.selector);
if (target.error) return {error: target.error};
const element = target.element;
if (args.scroll) element.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'});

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
  if (hit && !isWithin(hit, element) && !isHostOf(hit, element) && !(label && label.control === element)) result.coveredBy = shortDescription(hit);
}
if (element.ownerDocument.defaultView) result.pressesSeen = watchPresses(element.ownerDocument.defaultView);
result.nextElementNumber = elementRegistry(true).next;
return result;
