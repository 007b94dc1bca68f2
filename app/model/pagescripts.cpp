#include "app/model/pagescripts.h"

#include "platform/json.h"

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

std::string pageStateScript()
{
    return "[document.readyState, location.href, document.title]";
}

std::string noticeScript(const std::string& message)
{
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
    return "(() => {\n  const element = document.querySelector(" + platform::jsonLiteral(selector) + ");\n" + R"JS(  if (!element) return null;
  element.scrollIntoView({block: 'center', inline: 'center'});
  const box = element.getBoundingClientRect();
  return {x: box.left + box.width / 2, y: box.top + box.height / 2, width: box.width, height: box.height};
})())JS";
}

std::string scriptedDragScript(const std::string& step, double x, double y)
{
    return "((step, x, y) => {\n" R"JS(  const key = '__corvaneScriptedDrag';
  const base = {bubbles: true, cancelable: true, composed: true, view: window, clientX: x, clientY: y, screenX: x, screenY: y, button: 0};
  const pointer = {...base, pointerId: 1, pointerType: 'mouse', isPrimary: true, width: 1, height: 1};
  const at = document.elementFromPoint(x, y) || document.body;
  const pointerEvent = (type, target, buttons) => target.dispatchEvent(new PointerEvent(type, {...pointer, buttons, pressure: buttons ? 0.5 : 0}));
  const mouseEvent = (type, target, buttons) => target.dispatchEvent(new MouseEvent(type, {...base, buttons}));
  const dragEvent = (type, target, drag) => target.dispatchEvent(new DragEvent(type, {...base, buttons: 1, dataTransfer: drag.data}));
  if (step === 'press') {
    const drag = {source: at, captured: null, html: false, started: false, over: null, data: null, accepted: false, capture: {}};
    // A page's own events make no active pointer to capture: capture is
    // kept here, and moves go where the browser would send them.
    const prototype = Element.prototype;
    for (const name of ['setPointerCapture', 'releasePointerCapture', 'hasPointerCapture']) drag.capture[name] = prototype[name];
    prototype.setPointerCapture = function () { drag.captured = this; };
    prototype.releasePointerCapture = function () { drag.captured = null; };
    prototype.hasPointerCapture = function () { return drag.captured === this; };
    Object.defineProperty(window, key, {value: drag, configurable: true, writable: true, enumerable: false});
    if (pointerEvent('pointerdown', at, 1)) mouseEvent('mousedown', at, 1);
    return false;
  }
  const drag = window[key];
  if (!drag) return false;
  const target = drag.captured || at;
  if (step === 'move') {
    if (!drag.started) {
      drag.started = true;
      let source = drag.source;
      while (source && !source.draggable) source = source.parentElement;
      if (source) {
        drag.data = new DataTransfer();
        drag.source = source;
        drag.html = dragEvent('dragstart', source, drag);
        if (drag.html) pointerEvent('pointercancel', drag.captured || source, 0);
      }
    }
    if (!drag.html) {
      pointerEvent('pointermove', target, 1);
      mouseEvent('mousemove', target, 1);
      return false;
    }
    if (drag.over !== at) {
      if (drag.over) dragEvent('dragleave', drag.over, drag);
      dragEvent('dragenter', at, drag);
      drag.over = at;
    }
    drag.accepted = !dragEvent('dragover', at, drag);
    return true;
  }
  window[key] = undefined;
  Object.assign(Element.prototype, drag.capture);
  if (drag.html) {
    if (drag.accepted) dragEvent('drop', at, drag);
    else if (drag.over) dragEvent('dragleave', drag.over, drag);
    dragEvent('dragend', drag.source, drag);
    return drag.accepted;
  }
  pointerEvent('pointerup', target, 0);
  mouseEvent('mouseup', target, 0);
  return false;
}))JS" "(" + platform::JSON(step).dump() + ", " + platform::JSON(x).dump() + ", " + platform::JSON(y).dump() + ")";
}

std::string scriptedClickScript(double x, double y)
{
    return "((x, y) => {\n" R"JS(  let view = window, target = document.elementFromPoint(x, y);
  // Into frames of the same origin, each at the point in its own viewport.
  while (target && (target.tagName === 'IFRAME' || target.tagName === 'FRAME')) {
    let inner = null;
    try { inner = target.contentDocument; } catch (error) {}
    if (!inner) break;
    const box = target.getBoundingClientRect();
    x -= box.left + target.clientLeft;
    y -= box.top + target.clientTop;
    view = target.contentWindow;
    target = inner.elementFromPoint(x, y);
  }
  if (!target) return false;
  const base = {bubbles: true, cancelable: true, composed: true, view, clientX: x, clientY: y, screenX: x, screenY: y, button: 0, detail: 1};
  const pointer = {...base, pointerId: 1, pointerType: 'mouse', isPrimary: true, width: 1, height: 1};
  const down = {buttons: 1, pressure: 0.5}, up = {buttons: 0, pressure: 0};
  const goOn = target.dispatchEvent(new view.PointerEvent('pointerdown', {...pointer, ...down}))
    && target.dispatchEvent(new view.MouseEvent('mousedown', {...base, ...down}));
  // A press gives the focus to the nearest element that takes it, unless the page refuses it.
  if (goOn) {
    const focusable = target.closest('a[href], button, input, select, textarea, summary, [tabindex], [contenteditable=""], [contenteditable="true"]');
    if (focusable && typeof focusable.focus === 'function') focusable.focus();
    else if (view.document.activeElement && view.document.activeElement !== view.document.body) view.document.activeElement.blur();
  }
  target.dispatchEvent(new view.PointerEvent('pointerup', {...pointer, ...up}));
  target.dispatchEvent(new view.MouseEvent('mouseup', {...base, ...up}));
  target.dispatchEvent(new view.MouseEvent('click', {...base, ...up}));
  return true;
}))JS" "(" + platform::JSON(x).dump() + ", " + platform::JSON(y).dump() + ")";
}
