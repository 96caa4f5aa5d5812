// Event delegation: markup names its action in data-act (click), data-change (change) or
// data-input (input); the views register what each name does. No inline handlers, so no
// markup ever carries script.
const handlers = { click: new Map(), change: new Map(), input: new Map() };
const attributeOf = { click: 'data-act', change: 'data-change', input: 'data-input' };

export function onAction(name, fn) {
  handlers.click.set(name, fn);
}

export function onChange(name, fn) {
  handlers.change.set(name, fn);
}

export function onInput(name, fn) {
  handlers.input.set(name, fn);
}

function dispatch(kind, event) {
  const attr = attributeOf[kind];
  const el = event.target.closest?.(`[${attr}]`);
  if (!el) return;
  const fn = handlers[kind].get(el.getAttribute(attr));
  if (!fn) return;
  if (kind === 'click' && el.tagName === 'A' && !el.hasAttribute('data-follow')) event.preventDefault();
  fn(el, event);
}

export function installActions() {
  for (const kind of Object.keys(handlers)) {
    document.addEventListener(kind, (event) => dispatch(kind, event));
  }
}
