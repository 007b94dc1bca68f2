// Elements that match args.query, found by args.mode: "text" (the deepest
// elements whose text holds the query, or whose label, placeholder, title,
// alt text or value does; case and spacing ignored), "css" or "xpath". The
// document comes first, then its shadow roots and same-origin frames
// (XPath sees documents only). The first args.limit matches get element
// IDs: {"matches":[{"id","tag","text","selector"}], "total",
// "nextElementNumber"}. An invalid selector or XPath answers the browser's
// own message. Frames of other origins are listed in "frames" (their slots),
// for the app to search them in their own worlds; "closedHosts" counts the
// custom elements this world has not looked into yet.

const mode = args.mode == null ? 'text' : String(args.mode);
const query = String(args.query == null ? '' : args.query);
const limit = Math.min(500, Math.max(1, Math.floor(Number(args.limit)) || 20));
if (!clean(query)) return {error: 'search_dom needs a query'};

function textSearch() {
  const wanted = clean(query).toLowerCase();
  const found = [];
  // The text of a node without that of its scripts and styles.
  const textOf = (node) => {
    if (!node.querySelector('script, style, noscript, template')) return node.textContent;
    let text = '';
    for (const child of node.childNodes) {
      if (child.nodeType === 3) text += child.data;
      else if (isElement(child) && !SKIPPED_TAGS.has(child.localName)) text += textOf(child);
    }
    return text;
  };
  const holds = (node) => clean(textOf(node)).toLowerCase().includes(wanted);
  const attributeHolds = (element) => {
    for (const name of ['aria-label', 'placeholder', 'title', 'alt']) {
      const value = element.getAttribute(name);
      if (value && clean(value).toLowerCase().includes(wanted)) return true;
    }
    const tag = element.localName;
    return (tag === 'input' || tag === 'textarea') && clean(element.value).toLowerCase().includes(wanted);
  };
  // textMay: the parent's text holds the query, so this element's may.
  const visit = (element, textMay) => {
    if (SKIPPED_TAGS.has(element.localName) || walkIsOver()) return;
    const hasText = textMay && holds(element);
    let childHas = false;
    if (hasText) {
      for (const child of element.children) {
        if (!SKIPPED_TAGS.has(child.localName) && holds(child)) {
          childHas = true;
          break;
        }
      }
    }
    if ((hasText && !childHas) || attributeHolds(element)) found.push(element);
    for (const child of element.children) visit(child, hasText);
    noteUnexploredHost(element);
    const shadow = shadowRootOf(element);
    if (shadow) for (const child of shadow.children) visit(child, true);
    const inner = frameDocument(element);
    if (inner && inner.body) visit(inner.body, true);
  };
  const start = document.body || document.documentElement;
  if (start) visit(start, true);
  return found;
}

function cssSearch() {
  const found = Array.from(document.querySelectorAll(query));
  for (const root of nestedRoots(document)) found.push(...root.querySelectorAll(query));
  return found;
}

function xpathSearch() {
  const found = [];
  const seen = new Set();
  const documents = [document, ...nestedRoots(document).filter(root => root.nodeType === 9)];
  for (const doc of documents) {
    const snapshot = doc.evaluate(query, doc, null, 7 /* ORDERED_NODE_SNAPSHOT_TYPE */, null);
    for (let index = 0; index < snapshot.snapshotLength; index++) {
      const item = snapshot.snapshotItem(index);
      const element = isElement(item) ? item : item.nodeType === 2 ? item.ownerElement : item.parentElement;
      if (element && !seen.has(element)) {
        seen.add(element);
        found.push(element);
      }
    }
  }
  return found;
}

const searches = {text: textSearch, css: cssSearch, xpath: xpathSearch};
if (!Object.hasOwn(searches, mode)) return {error: 'unknown search mode "' + mode + '": use text, css or xpath'};
let found;
try {
  found = searches[mode]();
} catch (error) {
  return {error: error.message};
}

function matchText(element) {
  const tag = element.localName;
  const value = tag === 'input' || tag === 'textarea' || tag === 'select' ? valueOf(element, roleOf(element)) : '';
  return cut(clean(element.innerText || element.textContent) || clean(value) || clean(element.getAttribute('aria-label'))
    || clean(element.getAttribute('placeholder')) || clean(element.getAttribute('alt')) || clean(element.getAttribute('title')), 100);
}

const matches = found.slice(0, limit).map(element => ({
  id: elementIdOf(element), tag: element.localName, text: matchText(element), selector: selectorOf(element),
}));
const result = {matches, total: found.length, nextElementNumber: elementRegistry(true).next};
// A search that ran out of time counts only what it saw.
if (walkEnded) result.truncated = true;
// Frames of other origins, for the app to search in their own worlds.
frameSlots(true);
const frames = [];
for (const scope of [document, ...nestedRoots(document)]) {
  for (const frame of scope.querySelectorAll('iframe, frame')) {
    if (!frameDocument(frame)) frames.push({slot: frameSlotOf(frame).slot});
  }
}
if (frames.length) result.frames = frames;
// Custom elements that may hide closed shadow roots, for the app to look
// into before it searches again.
const unexplored = askForClosedRoots();
if (unexplored) result.closedHosts = unexplored;
return result;
