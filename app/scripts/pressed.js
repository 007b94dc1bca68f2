// After a press that the browser made at the element aimed at
// (args.elementId), whether it landed there: the first press the element's
// window got after args.since (the count its watcher had before), as the
// page's own listeners got it. Answers {} when it did, or when the element
// is gone with its document (nothing to judge), else {error} naming what
// got the press ("the press at (x, y) landed on div.overlay, not on
// sub-12"). args.at is the point in the top viewport, for messages.

const at = 'the press at (' + round(args.at.x) + ', ' + round(args.at.y) + ')';
const match = /^sub-(\d+)$/.exec(String(args.elementId));
const registry = elementRegistry(false);
const reference = match && registry && !registry.stale ? registry.byNumber.get(Number(match[1])) : null;
const element = reference ? reference.deref() : null;
const view = element && element.ownerDocument.defaultView;
if (!view) return {};
const press = pressState(view).targets.find(seen => seen.number > args.since);
if (press) {
  if (pressLandsOn(press.target, element)) return {};
  return {error: at + ' landed on ' + shortDescription(press.target) + ', not on ' + args.elementId};
}
// The element's document got no press: something of another document, a
// frame drawn over the element, took it.
if (!element.isConnected) return {};
const box = element.getBoundingClientRect();
const hit = view.document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
if (!hit || pressLandsOn(hit, element)) return {};
return {error: at + ' landed on ' + shortDescription(hit) + ', not on ' + args.elementId};
