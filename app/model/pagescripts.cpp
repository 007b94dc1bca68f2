/*
 * Builds the JavaScript that the app runs inside pages, as text. Values from the app go in as JSON
 * literals, so that quotes or line breaks in them cannot end the string they stand in. Most
 * scripts are complete in one run, but the two for dragging work as a pair: scriptedDragScript
 * makes the press and returns an object that holds the state of the drag, and scriptedDragStep
 * gives a function to be called on that object, for each move and then for the release.
 */
#include "app/model/pagescripts.h"

#include "platform/json.h"

// Reads the document as it stands now. The href and src properties give full addresses where the
// attributes may hold relative ones. A meta element is named by the first of name, property and
// http-equiv that is not empty; one with only a charset, such as charset="utf-8", becomes name
// "charset" and content "utf-8". A document without a root element or a body gives empty strings.
std::string pageInfoScript()
{
    return R"JS((() => {
  const attribute = (element, name) => element.getAttribute(name) || '';
  return {
    url: location.href,
    title: document.title,
    html: document.documentElement ? document.documentElement.outerHTML : '',
    text: document.body ? document.body.innerText : '',
    links: Array.from(document.querySelectorAll('a[href]'), link => ({
      text: (link.innerText || link.textContent || '').trim(),
      href: link.href,
    })),
    images: Array.from(document.images, image => ({
      src: image.currentSrc || image.src,
      alt: image.alt,
      width: image.naturalWidth,
      height: image.naturalHeight,
    })),
    metaTags: Array.from(document.querySelectorAll('meta'), meta => ({
      name: attribute(meta, 'name') || attribute(meta, 'property') || attribute(meta, 'http-equiv') || (meta.hasAttribute('charset') ? 'charset' : ''),
      content: meta.hasAttribute('charset') ? attribute(meta, 'charset') : attribute(meta, 'content'),
    })),
  };
})())JS";
}

// The answer is an array, so a reader depends on this order.
std::string pageStateScript()
{
    return "[document.readyState, location.href, document.title]";
}

std::string noticeScript(const std::string& message)
{
    // The message is set as textContent, so markup in it shows as plain text. An earlier notice is
    // removed first, which leaves one at a time, and the shadow root keeps the page's style rules
    // off the notice's inner elements.
    return "(() => {\n  const message = " + platform::jsonLiteral(message) + ";\n" + R"JS(  for (const old of document.querySelectorAll('corvane-notice')) old.remove();
  const host = document.createElement('corvane-notice');
  host.setAttribute('style', 'all: initial; position: fixed; z-index: 2147483647; top: 16px; left: 50%; transform: translateX(-50%);');
  const root = host.attachShadow({mode: 'open'});
  root.innerHTML = `<style>
    .notice { display: flex; gap: 16px; align-items: center; max-width: 640px; padding: 14px 18px;
      border-radius: 10px; background: #1f2937; color: #f9fafb; box-shadow: 0 8px 30px rgba(0,0,0,.35);
      font: 15px/1.4 system-ui, sans-serif; }
    button { font: inherit; padding: 4px 14px; border: 0; border-radius: 6px; background: #3b82f6; color: white; cursor: pointer; }
  </style><div class="notice" role="alert"><span></span><button type="button">OK</button></div>`;
  root.querySelector('span').textContent = message;
  root.querySelector('button').addEventListener('click', () => host.remove());
  (document.documentElement || document).appendChild(host);
  return true;
})())JS";
}

std::string elementCentreScript(const std::string& selector)
{
    // Scrolls before it measures, because the box is relative to the viewport and scrolling
    // changes it. A box with left 100 and width 50 gives x 125. The answer is null when nothing
    // matches.
    return "(() => {\n  const element = document.querySelector(" + platform::jsonLiteral(selector) + ");\n" + R"JS(  if (!element) return null;
  element.scrollIntoView({block: 'center', inline: 'center'});
  const box = element.getBoundingClientRect();
  return {x: box.left + box.width / 2, y: box.top + box.height / 2, width: box.width, height: box.height};
})())JS";
}

// Carries out a drag with events made in the page. A cancelled pointerdown holds back the
// mousedown. The first move settles the kind of drag: it climbs from the pressed element to the
// nearest draggable one, and if that takes dragstart without cancelling it, drag events follow;
// otherwise pointer and mouse moves go on, sent to the capturing element if there is one.
std::string scriptedDragScript(double x, double y)
{
    // dispatchEvent returns false when a listener cancels the event, and cancelling dragover is
    // how a page accepts a drop, hence the negation for accepted. Only the last move counts:
    // accepted over one element and refused over the next means no drop. A move returns whether
    // this is a drag with data, the release whether it was dropped; a second release fires
    // nothing. The flag in restore lets the functions be put back once, so that the timer cannot
    // later undo what the page itself has set since.
    return "((x, y) => {\n" R"JS(  const base = {bubbles: true, cancelable: true, composed: true, view: window, button: 0};
  const at = (x, y) => ({...base, clientX: x, clientY: y, screenX: x, screenY: y});
  const pointer = {pointerId: 1, pointerType: 'mouse', isPrimary: true, width: 1, height: 1};
  const pointerEvent = (type, target, place, buttons) => target.dispatchEvent(new PointerEvent(type, {...place, ...pointer, buttons, pressure: buttons ? 0.5 : 0}));
  const mouseEvent = (type, target, place, buttons) => target.dispatchEvent(new MouseEvent(type, {...place, buttons}));
  const dragEvent = (type, target, place, drag) => target.dispatchEvent(new DragEvent(type, {...place, buttons: 1, dataTransfer: drag.data}));
  const start = at(x, y);
  const drag = {source: document.elementFromPoint(x, y) || document.body, captured: null, html: false, started: false, over: null, data: null, accepted: false};
  // A page's own events make no active pointer to capture: capture is kept
  // here while the drag lasts, and moves go where the browser would send
  // them. The page gets its own functions back at the release, or after a
  // while should the app never come back.
  const prototype = Element.prototype;
  const own = {};
  for (const name of ['setPointerCapture', 'releasePointerCapture', 'hasPointerCapture']) own[name] = prototype[name];
  prototype.setPointerCapture = function () { drag.captured = this; };
  prototype.releasePointerCapture = function () { drag.captured = null; };
  prototype.hasPointerCapture = function () { return drag.captured === this; };
  let restored = false;
  const restore = () => {
    if (!restored) Object.assign(prototype, own);
    restored = true;
  };
  setTimeout(restore, 15000);
  try {
    if (pointerEvent('pointerdown', drag.source, start, 1)) mouseEvent('mousedown', drag.source, start, 1);
  } catch (error) {
    restore();
    throw error;
  }
  const step = (name, x, y) => {
    const place = at(x, y);
    const under = document.elementFromPoint(x, y) || document.body;
    const target = drag.captured || under;
    if (name === 'move') {
      if (!drag.started) {
        drag.started = true;
        let source = drag.source;
        while (source && !source.draggable) source = source.parentElement;
        if (source) {
          drag.data = new DataTransfer();
          drag.source = source;
          drag.html = dragEvent('dragstart', source, place, drag);
          if (drag.html) pointerEvent('pointercancel', drag.captured || source, place, 0);
        }
      }
      if (!drag.html) {
        pointerEvent('pointermove', target, place, 1);
        mouseEvent('mousemove', target, place, 1);
        return false;
      }
      if (drag.over !== under) {
        if (drag.over) dragEvent('dragleave', drag.over, place, drag);
        dragEvent('dragenter', under, place, drag);
        drag.over = under;
      }
      drag.accepted = !dragEvent('dragover', under, place, drag);
      return true;
    }
    // The release, once: the page's own functions come back first.
    if (drag.released) return drag.html && drag.accepted;
    drag.released = true;
    restore();
    if (drag.html) {
      if (drag.accepted) dragEvent('drop', under, place, drag);
      else if (drag.over) dragEvent('dragleave', drag.over, place, drag);
      dragEvent('dragend', drag.source, place, drag);
      return drag.accepted;
    }
    pointerEvent('pointerup', target, place, 0);
    mouseEvent('mouseup', target, place, 0);
    return false;
  };
  return {step};
}))JS" "(" + platform::JSON(x).dump() + ", " + platform::JSON(y).dump() + ")";
}

std::string scriptedDragStep(const std::string& step, double x, double y)
{
    // "move" is the one name that step tells apart; any other ends the drag. It has to be called
    // with the object from scriptedDragScript as this.
    return "function () { return this.step(" + platform::JSON(step).dump() + ", " + platform::JSON(x).dump() + ", " + platform::JSON(y).dump() + "); }";
}
