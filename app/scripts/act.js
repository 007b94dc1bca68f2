// The page-side steps of the input tools, on the element that args.elementId
// (else args.selector) names; args.step says which. The pointer and the keys
// are the app's (trusted input events); these only look at the element, put
// the focus and the selection where typing must go, and set what a person
// sets through the browser's own pickers (dates, colours, options).
//
//   fillPrepare {value, clear}: {mode: "type", hasContent, richText, element} with the
//     field in view, the focus in it and its content selected (clear) or the
//     caret at its end, and change to fire once the app's typing has gone
//     in; or {mode: "set", value, element} for the kinds of input whose value
//     is set whole; or {notReady, element} while the field is not drawn or
//     is disabled.
//   checkState: {kind, checked} of a checkbox, radio button or switch.
//   select {values}: selects the options; {selected: [{value, label}]}.
//   focus: {focused}.
//   fileInput {count}: {} when the element takes that many files; {notReady,
//     element} while it is disabled; {notFileInput: what it is} for another
//     element (the app clicks it for the file chooser it may open).
//   draggable: {draggable}: whether pressing on it and moving starts an HTML drag.
// Each answers {"error"} when the element does not fit the step.

// The app types within this long of making the field ready.
const TYPING_MS = 2000;
const TYPED_INPUTS = new Set(['text', 'search', 'url', 'tel', 'email', 'password']);
const SET_INPUTS = {
  date: 'a date, YYYY-MM-DD', time: 'a time, HH:MM', 'datetime-local': 'a date and time, YYYY-MM-DDTHH:MM',
  month: 'a month, YYYY-MM', week: 'a week, YYYY-W01', number: 'a number', color: 'a colour, #rrggbb', range: 'a number',
};
const OPTIONS_SHOWN = 10;

// "sub-4 is a checkbox "News"", for messages.
function whatItIs(element) {
  const role = roleOf(element);
  const name = role ? nameOf(element, role) : '';
  const kind = role ? (/^[aeiou]/.test(role) ? 'an ' : 'a ') + role : 'a <' + element.localName + '> element';
  return elementIdOf(element) + ' is ' + kind + (name ? ' "' + name + '"' : '');
}

function inputType(element) {
  return element.localName === 'input' ? (element.getAttribute('type') || 'text').toLowerCase() : null;
}

function takesText(element) {
  const type = inputType(element);
  return element.localName === 'textarea' || (type !== null && TYPED_INPUTS.has(type)) || element.isContentEditable;
}

// The value as the page's own scripts set it: through the prototype's
// setter, which frameworks that wrap the element's own setter still see.
function setValue(element, value) {
  const prototype = element.localName === 'textarea' ? HTMLTextAreaElement.prototype : element.localName === 'select' ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, value);
}

function fire(element, type) {
  element.dispatchEvent(new Event(type, {bubbles: true, composed: type === 'input'}));
}

function currentValue(element) {
  if (element.isContentEditable && element.localName !== 'input' && element.localName !== 'textarea') return element.innerText;
  return element.value;
}

// How an answer names the element.
function summaryOf(element) {
  const role = roleOf(element);
  return {id: elementIdOf(element), role: role || 'generic', name: nameOf(element, role)};
}

// A form component stands for the control in its shadow root.
function controlOf(element) {
  return soleControlOf(element) || element;
}

function fillPrepare(element) {
  element = controlOf(element);
  // Drawn and in view first, as for a person's hand: while it is not drawn
  // the app asks again, for a while.
  const summary = summaryOf(element);
  let box = boxOf(element);
  if (!element.checkVisibility({visibilityProperty: true}) || !framesShown(element.ownerDocument) || box.width === 0 || box.height === 0) {
    return {notReady: summary.id + ' is not visible', element: summary};
  }
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) element.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'});

  const id = summary.id;
  const type = inputType(element);
  if (element.localName === 'select') return {error: whatItIs(element) + ', a list of options; use select_option'};
  const settable = type !== null && type in SET_INPUTS;
  if (!settable && !takesText(element)) {
    let hint = '; fill takes a text field, a text area or an editable element';
    if (type === 'checkbox' || type === 'radio') hint = '; use check or uncheck';
    else if (type === 'file') hint = '; use upload_file';
    return {error: whatItIs(element) + ', not a field that takes text' + hint};
  }
  // A field the page enables in a moment is waited for, as for a click.
  if (isDisabled(element)) return {notReady: id + ' is disabled; it takes no text until the page enables it', element: summary};
  if ((element.localName === 'input' || element.localName === 'textarea') && element.readOnly) return {error: id + ' is read-only'};
  if (settable) {
    const value = String(args.value);
    element.focus({preventScroll: true});
    setValue(element, value);
    if (value !== '' && element.value === '') return {error: '"' + value + '" does not fit ' + id + ', which takes ' + SET_INPUTS[type]};
    fire(element, 'input');
    fire(element, 'change');
    return {mode: 'set', value: element.value, element: summary};
  }
  element.focus({preventScroll: true});
  const before = currentValue(element);
  if (element.isContentEditable && element.localName !== 'input' && element.localName !== 'textarea') {
    const selection = element.ownerDocument.getSelection();
    const range = element.ownerDocument.createRange();
    range.selectNodeContents(element);
    if (!args.clear) range.collapse(false);
    selection.removeAllRanges();
    selection.addRange(range);
  } else if (args.clear) {
    element.select();
  } else {
    try {
      element.setSelectionRange(element.value.length, element.value.length);
    } catch (error) {
      // Email fields have no selection to set; the caret stays where the focus put it.
    }
  }
  // A person's typing fires change when the field is left; the agent's field
  // keeps the focus (Enter may come next), so change fires as soon as the
  // app's typing has gone in. Only the typing that comes at once is the
  // app's: later input is the person's, and leaves change to the browser.
  if (element.localName === 'input' || element.localName === 'textarea') {
    const typed = () => {
      element.removeEventListener('input', typed, true);
      queueMicrotask(() => {
        if (currentValue(element) !== before) fire(element, 'change');
      });
    };
    element.addEventListener('input', typed, true);
    setTimeout(() => element.removeEventListener('input', typed, true), TYPING_MS);
  }
  const richText = element.isContentEditable && element.localName !== 'input' && element.localName !== 'textarea';
  return {mode: 'type', hasContent: Boolean(args.clear) && before !== '', richText, element: summary};
}

function checkState(element) {
  // A label stands for its control, which may be drawn by the page's own styles.
  if (element.localName === 'label' && element.control) element = element.control;
  element = controlOf(element);
  const type = inputType(element);
  if (type === 'checkbox' || type === 'radio') {
    if (isDisabled(element)) return {error: elementIdOf(element) + ' is disabled'};
    return {kind: type === 'radio' ? 'radio' : 'checkbox', checked: element.checked};
  }
  const role = roleOf(element);
  if (['checkbox', 'switch', 'radio', 'menuitemcheckbox', 'menuitemradio'].includes(role)) {
    return {kind: role.endsWith('radio') ? 'radio' : 'checkbox', checked: ariaState(element, 'checked') === 'true'};
  }
  return {error: whatItIs(element) + ', not a checkbox, switch or radio button'};
}

function select(element) {
  element = controlOf(element);
  if (element.localName !== 'select') {
    const hint = ['combobox', 'listbox'].includes(roleOf(element)) ? '; click it, then click the option in a new snapshot' : '';
    return {error: whatItIs(element) + ', not a list of options (a <select>)' + hint};
  }
  if (isDisabled(element)) return {error: elementIdOf(element) + ' is disabled'};
  const values = args.values;
  if (values.length > 1 && !element.multiple) return {error: elementIdOf(element) + ' takes one option; give one value'};
  const options = Array.from(element.options);
  const chosen = [];
  for (const wanted of values) {
    const text = clean(wanted);
    const option = options.find(item => item.value === wanted) || options.find(item => clean(item.label || item.text) === text);
    if (!option) {
      const listed = options.slice(0, OPTIONS_SHOWN).map(item => JSON.stringify(clean(item.label || item.text)) + (item.value !== clean(item.label || item.text) ? ' (' + JSON.stringify(item.value) + ')' : ''));
      const more = options.length > OPTIONS_SHOWN ? ', and ' + (options.length - OPTIONS_SHOWN) + ' more' : '';
      return {error: elementIdOf(element) + ' has no option "' + wanted + '"; its options are ' + (listed.join(', ') || 'none') + more};
    }
    if (option.disabled) return {error: 'option "' + wanted + '" of ' + elementIdOf(element) + ' is disabled'};
    chosen.push(option);
  }
  element.focus({preventScroll: true});
  for (const option of options) option.selected = chosen.includes(option);
  fire(element, 'input');
  fire(element, 'change');
  return {selected: Array.from(element.selectedOptions, option => ({value: option.value, label: clean(option.label || option.text)}))};
}

function focus(element) {
  element.focus();
  return {focused: focusedElement() === element};
}

function fileInput(element) {
  element = controlOf(element);
  if (inputType(element) !== 'file') return {notFileInput: whatItIs(element)};
  if (isDisabled(element)) return {notReady: elementIdOf(element) + ' is disabled', element: summaryOf(element)};
  if (args.count > 1 && !element.multiple) return {error: elementIdOf(element) + ' takes one file (it is not marked multiple); give one path'};
  return {};
}

function draggable(element) {
  for (let node = element; isElement(node); node = node.parentElement) {
    if (node.draggable) return {draggable: true};
  }
  return {draggable: false};
}

const target = resolveTarget(args.elementId, args.selector);
if (target.error) return {error: target.error};
const steps = {fillPrepare, checkState, select, focus, fileInput, draggable};
const result = steps[args.step](target.element);
result.nextElementNumber = elementRegistry(true).next;
return result;
