// Every link of the page, each address once, in document order (open shadow
// roots and same-origin frames after the document): [{"text", "url"}] with
// absolute addresses. javascript: links and links to nowhere ("", "#") are
// left out; a link without text takes the text of a later one to the same
// address.

const TEXT_LIMIT = 200;
const links = [];
const byAddress = new Map();
for (const root of [document, ...nestedRoots(document)]) {
  for (const anchor of root.querySelectorAll('a[href], area[href]')) {
    const raw = anchor.getAttribute('href').trim();
    if (raw === '' || raw === '#') continue;
    let url;
    try {
      url = new URL(raw, anchor.baseURI);
    } catch (error) {
      continue;
    }
    if (url.protocol === 'javascript:') continue;
    const text = cut(clean(anchor.getAttribute('aria-label')) || clean(contentText(anchor, TEXT_LIMIT, false))
      || clean(anchor.getAttribute('title')) || clean(anchor.getAttribute('alt')), TEXT_LIMIT);
    const known = byAddress.get(url.href);
    if (known) {
      if (!known.text) known.text = text;
      continue;
    }
    const link = {text, url: url.href};
    byAddress.set(url.href, link);
    links.push(link);
  }
}
return {links};
