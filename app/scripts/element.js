// The element that an input tool acts on, found by elementId or selector:
// the element itself, for the tool layer to hold as a remote object, or the
// text of the error when there is none. The element gets an ID here if it
// had none, so that the answer can name it.

const target = resolveTarget(args.elementId, args.selector);
if (target.error) return target.error;
elementIdOf(target.element);
return target.element;
