// Scrolling with the wheel, around the app's wheel events. args.phase
// "prepare": where to turn the wheel (the element's centre, or the
// viewport's) and by how much: {x, y, deltaX, deltaY, room, element?,
// nextElementNumber}; what scrolls is the element's nearest scrollable box
// (itself included), or the page, and room is how far it can still go that
// way. args.phase "position": where that box is now, {scrollX, scrollY,
// moved} (moved: since the prepare step).

const SCROLL_KEY = '__corvaneScroll';

function isScrollable(element, vertical) {
  const style = element.ownerDocument.defaultView.getComputedStyle(element);
  if (!['auto', 'scroll', 'overlay'].includes(vertical ? style.overflowY : style.overflowX)) return false;
  return vertical ? element.scrollHeight > element.clientHeight : element.scrollWidth > element.clientWidth;
}

// The element's nearest scrollable box, or null for the page.
function scrollerOf(element, vertical) {
  for (let node = element; isElement(node); node = node.parentElement || (node.getRootNode().host || null)) {
    if (node === node.ownerDocument.body || node === node.ownerDocument.documentElement) break;
    if (isScrollable(node, vertical)) return node;
  }
  return null;
}

function positionOf(scroller) {
  if (scroller) return {scrollX: Math.round(scroller.scrollLeft), scrollY: Math.round(scroller.scrollTop)};
  return {scrollX: Math.round(window.scrollX), scrollY: Math.round(window.scrollY)};
}

if (args.phase === 'position') {
  const state = window[SCROLL_KEY];
  if (!state) return {error: 'no scroll under way'};
  const now = positionOf(state.scroller);
  return {scrollX: now.scrollX, scrollY: now.scrollY, moved: now.scrollX !== state.before.scrollX || now.scrollY !== state.before.scrollY};
}

const vertical = args.direction === 'up' || args.direction === 'down';
const sign = args.direction === 'up' || args.direction === 'left' ? -1 : 1;
let element = null;
let scroller = null;
let x = window.innerWidth / 2;
let y = window.innerHeight / 2;
if (args.elementId || args.selector) {
  const target = resolveTarget(args.elementId, args.selector);
  if (target.error) return {error: target.error};
  element = target.element;
  scroller = scrollerOf(element, vertical);
  const box = boxOf(element);
  x = box.x + box.width / 2;
  y = box.y + box.height / 2;
}
const view = scroller ? {width: scroller.clientWidth, height: scroller.clientHeight} : {width: window.innerWidth, height: window.innerHeight};
const amount = args.amount != null ? Math.abs(args.amount) : Math.round(0.8 * (vertical ? view.height : view.width));
const before = positionOf(scroller);
// How far the box can still go that way; the wheel turns even at the end
// (a list may load more on it), but no scrolling is waited for then.
const box = scroller || document.scrollingElement || document.documentElement;
const room = vertical
  ? (sign > 0 ? box.scrollHeight - box.clientHeight - box.scrollTop : box.scrollTop)
  : (sign > 0 ? box.scrollWidth - box.clientWidth - box.scrollLeft : box.scrollLeft);
window[SCROLL_KEY] = {scroller, before};
const result = {x, y, deltaX: vertical ? 0 : sign * amount, deltaY: vertical ? sign * amount : 0, room: Math.max(0, Math.floor(room))};
if (element) {
  const role = roleOf(element);
  result.element = {id: elementIdOf(element), role: role || 'generic', name: nameOf(element, role)};
}
result.nextElementNumber = elementRegistry(true).next;
return result;
