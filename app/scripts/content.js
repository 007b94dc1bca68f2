// The main content of the page as Markdown: the <main> element (or the
// body when there is none) with navigation, footers, controls, scripts,
// styles and hidden nodes left out; # headings, paragraphs, lists,
// [text](url) links, ![alt](url) images, emphasis, code, tables and fenced
// code blocks. Cut at args.maxCharacters with "truncated": true.

const limit = Number(args.maxCharacters) || 50000;
let made = 0;

const LEFT_OUT_TAGS = new Set([
  'nav', 'button', 'input', 'select', 'textarea', 'option', 'svg', 'canvas', 'video', 'audio', 'iframe', 'frame',
  'object', 'embed', 'map', 'label', 'legend',
]);
const LEFT_OUT_ROLES = new Set(['navigation', 'contentinfo', 'search', 'menu', 'menubar', 'toolbar', 'button', 'tablist', 'dialog', 'alertdialog']);

function leftOut(element) {
  if (LEFT_OUT_TAGS.has(element.localName) || hidesSubtree(element)) return true;
  const role = roleOf(element);
  return role != null && LEFT_OUT_ROLES.has(role) && element !== root;
}

function isBlockElement(element) {
  const display = styleOf(element).display;
  return !display.startsWith('inline');
}

function textIsDrawn(text) {
  const parent = text.parentElement;
  const style = parent ? styleOf(parent) : null;
  return !style || style.visibility === 'visible';
}

function absoluteAddress(element, attribute) {
  const raw = (element.getAttribute(attribute) || '').trim();
  if (!raw) return '';
  try {
    return new URL(raw, element.baseURI).href;
  } catch (error) {
    return '';
  }
}

// Emphasis marks go around the words, outside the spaces beside them.
function wrap(text, mark) {
  const match = /^(\s*)([\s\S]*?)(\s*)$/.exec(text);
  return match[2] ? match[1] + mark + match[2] + mark + match[3] : text;
}

function inlineChildren(element) {
  let text = '';
  for (const child of childrenOf(element)) {
    if (walkIsOver()) break;
    if (child.nodeType === 3) {
      if (textIsDrawn(child)) text += child.data.replace(/\s+/g, ' ');
    } else if (isElement(child) && !leftOut(child)) {
      text += inline(child);
    }
  }
  return text;
}

function inline(element) {
  switch (element.localName) {
    case 'br': return '\n';
    case 'img': {
      const alt = clean(element.getAttribute('alt'));
      const source = absoluteAddress(element, 'src');
      if (!alt) return '';
      return source && !source.startsWith('data:') ? '![' + alt + '](' + source + ')' : alt;
    }
    case 'a': {
      const text = inlineChildren(element);
      const address = absoluteAddress(element, 'href');
      if (!address || /^javascript:/i.test(address)) return text;
      const [, lead, words, trail] = /^(\s*)([\s\S]*?)(\s*)$/.exec(text);
      const label = clean(words) || clean(element.getAttribute('aria-label')) || clean(element.getAttribute('title'));
      return label ? lead + '[' + label + '](' + address + ')' + trail : text;
    }
    case 'strong': case 'b': return wrap(inlineChildren(element), '**');
    case 'em': case 'i': return wrap(inlineChildren(element), '*');
    case 's': case 'del': case 'strike': return wrap(inlineChildren(element), '~~');
    case 'code': case 'kbd': case 'samp': case 'tt': {
      const code = element.textContent.replace(/\s+/g, ' ');
      if (!code.trim()) return code;
      const fence = code.includes('`') ? '``' : '`';
      return wrap(code, fence);
    }
  }
  if (isBlockElement(element)) {
    const parts = [];
    blocks(element, parts);
    return ' ' + parts.join(' ') + ' ';
  }
  return inlineChildren(element);
}

function tidy(text) {
  return text.split('\n').map(line => line.replace(/ +/g, ' ').trim()).filter(Boolean).join('\n');
}

// Appends the Markdown blocks of the element's children to out.
function blocks(element, out) {
  let pending = '';
  const flush = () => {
    const text = tidy(pending);
    pending = '';
    if (text) out.push(text);
    made += text.length;
    if (made > limit) endWalk();
  };
  for (const child of childrenOf(element)) {
    if (walkIsOver()) break;
    if (child.nodeType === 3) {
      if (textIsDrawn(child)) pending += child.data.replace(/\s+/g, ' ');
    } else if (isElement(child) && !leftOut(child)) {
      if (isBlockElement(child)) {
        flush();
        block(child, out);
      } else {
        pending += inline(child);
      }
    }
  }
  flush();
}

function block(element, out) {
  const tag = element.localName;
  const heading = /^h([1-6])$/.exec(tag);
  if (heading || roleOf(element) === 'heading') {
    const text = tidy(inlineChildren(element)).replace(/\n/g, ' ');
    if (text) out.push('#'.repeat(heading ? Number(heading[1]) : headingLevel(element)) + ' ' + text);
    return;
  }
  switch (tag) {
    case 'ul': case 'ol': case 'menu': return list(element, out);
    case 'pre': return codeBlock(element, out);
    case 'table': return table(element, out);
    case 'hr': return void out.push('---');
    case 'blockquote': {
      const inner = [];
      blocks(element, inner);
      if (inner.length) out.push(inner.join('\n\n').split('\n').map(line => line ? '> ' + line : '>').join('\n'));
      return;
    }
    case 'dt': {
      const text = tidy(inlineChildren(element)).replace(/\n/g, ' ');
      if (text) out.push(wrap(text, '**'));
      return;
    }
  }
  blocks(element, out);
}

function list(element, out) {
  const ordered = element.localName === 'ol';
  let number = ordered && element.hasAttribute('start') ? element.start : 1;
  const items = [];
  for (const child of childrenOf(element)) {
    if (!isElement(child) || leftOut(child)) continue;
    const inner = [];
    if (child.localName === 'li') blocks(child, inner);
    else block(child, inner);
    if (!inner.length) continue;
    const marker = ordered ? number++ + '. ' : '- ';
    const indent = ' '.repeat(marker.length);
    const lines = inner.join('\n').split('\n');
    items.push(marker + lines[0] + lines.slice(1).map(line => '\n' + (line ? indent + line : '')).join(''));
  }
  if (items.length) out.push(items.join('\n'));
}

function codeBlock(element, out) {
  const code = element.textContent.replace(/\n$/, '');
  if (!code.trim()) return;
  const languageOf = (node) => node && /(?:^|\s)(?:language|lang)-(\S+)/.exec(node.getAttribute('class') || '');
  const language = languageOf(element) || languageOf(element.querySelector('code'));
  let fence = '```';
  while (code.includes(fence)) fence += '`';
  out.push(fence + (language ? language[1] : '') + '\n' + code + '\n' + fence);
}

function cellText(cell) {
  const parts = [];
  blocks(cell, parts);
  return parts.join(' ').replace(/\s*\n\s*/g, ' ').replace(/\|/g, '\\|');
}

function table(element, out) {
  const rows = Array.from(element.rows).filter(row => !hidesSubtree(row));
  const cells = rows.map(row => Array.from(row.cells).filter(cell => !hidesSubtree(cell)).map(cellText));
  const width = Math.max(0, ...cells.map(row => row.length));
  // A table of one column lays out the page rather than holding data.
  if (width <= 1) {
    for (const row of rows) for (const cell of row.cells) blocks(cell, out);
    return;
  }
  const caption = element.caption ? tidy(inlineChildren(element.caption)) : '';
  if (caption) out.push(caption);
  const line = (row) => '| ' + Array.from({length: width}, (unused, index) => row[index] || '').join(' | ') + ' |';
  const lines = [line(cells[0]), '|' + ' --- |'.repeat(width)];
  for (const row of cells.slice(1)) lines.push(line(row));
  out.push(lines.join('\n'));
}

const root = Array.from(document.querySelectorAll('main, [role=main]')).find(element => !hidesSubtree(element) && element.checkVisibility())
  || document.body || document.documentElement;
const parts = [];
if (root) blocks(root, parts);
const content = parts.join('\n\n');
const result = {content: cut(content, limit)};
if (content.length > limit || walkEnded) result.truncated = true;
return result;
