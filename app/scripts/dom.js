// The HTML of the first element that args.selector matches (in the document,
// else in its open shadow roots and same-origin frames), or of the whole
// document; cut at args.maxCharacters with "truncated": true.

let html;
if (args.selector) {
  let element;
  try {
    element = querySelectorDeep(String(args.selector));
  } catch (error) {
    return {error: error.message};
  }
  if (!element) return {error: 'no element matches selector: ' + args.selector};
  html = element.outerHTML;
} else {
  const doctype = document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>\n' : '';
  html = doctype + (document.documentElement ? document.documentElement.outerHTML : '');
}
const limit = Number(args.maxCharacters) || 50000;
const result = {html: cut(html, limit)};
if (html.length > limit) result.truncated = true;
return result;
