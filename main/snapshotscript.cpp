// The snapshot program: a compact outline of the page for an agent to read,
// with a selector for every visible control that document.querySelector finds
// again. It runs inside a function so that running it twice in one page never
// redeclares anything.
#include "main/pagescripts.h"

// A view of text in the binary: a string would be copied at every start of the tool.
const std::string_view snapshotJS = R"JS((() => {
  const max = 150;
  const lines = ['URL: ' + location.href, 'TITLE: ' + document.title];
  const cut = (text, limit) => text.length > limit ? text.slice(0, limit) + '\u2026' : text;
  const labelOf = (el) => {
    const label = el.getAttribute('aria-label') || el.innerText || el.value || el.placeholder || el.alt || el.title || '';
    return cut(String(label).replace(/\s+/g, ' ').trim(), 80);
  };
  const pathOf = (el) => {
    if (el.id) return '#' + CSS.escape(el.id);
    const steps = [];
    for (let node = el; node && node !== document.body && node.nodeType === Node.ELEMENT_NODE; node = node.parentElement) {
      if (node.id) {
        steps.unshift('#' + CSS.escape(node.id));
        break;
      }
      let n = 1;
      for (let sibling = node.previousElementSibling; sibling; sibling = sibling.previousElementSibling) {
        if (sibling.tagName === node.tagName) n++;
      }
      steps.unshift(node.tagName.toLowerCase() + ':nth-of-type(' + n + ')');
    }
    if (!steps.length || !steps[0].startsWith('#')) steps.unshift('body');
    return steps.join('>');
  };
  const candidates = 'a[href],button,input,select,textarea,[role=button],[role=link],[role=textbox],[role=checkbox],[role=combobox],[onclick],[contenteditable=true]';
  const kept = Array.from(document.querySelectorAll(candidates)).filter((el) => {
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== 'hidden';
  });
  lines.push('', 'INTERACTIVE (' + kept.length + (kept.length > max ? ', showing first ' + max : '') + '):');
  for (const el of kept.slice(0, max)) {
    const tag = el.tagName.toLowerCase();
    let line = '  ' + tag + (tag === 'input' ? '[' + (el.type || 'text') + ']' : '');
    line += ' "' + labelOf(el) + '" ' + pathOf(el);
    if (tag === 'a' && typeof el.href === 'string' && el.href) line += ' -> ' + el.href;
    if (el.type === 'checkbox' || el.type === 'radio') line += ' checked=' + (el.checked ? 'true' : 'false');
    else if (tag === 'input' || tag === 'textarea' || tag === 'select') line += ' value="' + cut(String(el.value), 40) + '"';
    if (el.disabled) line += ' disabled';
    lines.push(line);
  }
  let text = document.body ? document.body.innerText : '';
  text = text.replace(/\n{3,}/g, '\n\n').trim();
  if (text.length > 6000) text = text.slice(0, 6000) + '\n\u2026[truncated, use `get` for full text]';
  lines.push('', 'TEXT:', text);
  return lines.join('\n');
})())JS";
