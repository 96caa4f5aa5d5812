// Redraws a view by patching the live DOM towards freshly built markup instead of replacing
// it: focus, caret, scroll, loaded images and opened sections survive a redraw. Children with
// data-key are matched by key, so a new item at the top does not rebuild every row.
//   data-keep       the element's content and value belong to the user (text boxes)
//   data-keep-open  the open state of a <details> belongs to the user

function keyOf(node) {
  return node.nodeType === 1 ? node.getAttribute('data-key') : null;
}

function sameKind(a, b) {
  return a.nodeType === b.nodeType && (a.nodeType !== 1 || a.tagName === b.tagName);
}

function syncAttributes(from, to) {
  const keepOpen = from.hasAttribute('data-keep-open');
  for (const { name } of [...from.attributes]) {
    if (!to.hasAttribute(name) && !(keepOpen && name === 'open')) from.removeAttribute(name);
  }
  for (const { name, value } of [...to.attributes]) {
    if (keepOpen && name === 'open') continue;
    if (from.getAttribute(name) !== value) from.setAttribute(name, value);
  }
  if (from.tagName === 'INPUT' && from.type === 'checkbox') from.checked = to.hasAttribute('checked');
  if (from.tagName === 'SELECT') {
    const chosen = to.querySelector('option[selected]');
    if (chosen) from.value = chosen.value;
  }
}

function morphNode(from, to) {
  if (from.nodeType !== 1) {
    if (from.nodeValue !== to.nodeValue) from.nodeValue = to.nodeValue;
    return;
  }
  if (from.hasAttribute('data-keep') && to.hasAttribute('data-keep')) return;
  syncAttributes(from, to);
  morphChildren(from, to);
}

export function morphChildren(parent, target) {
  const keyed = new Map();
  for (const child of parent.childNodes) {
    const key = keyOf(child);
    if (key !== null) keyed.set(key, child);
  }
  let cursor = parent.firstChild;
  for (const wanted of [...target.childNodes]) {
    const key = keyOf(wanted);
    let match = null;
    if (key !== null) {
      const old = keyed.get(key);
      if (old && sameKind(old, wanted)) {
        match = old;
        keyed.delete(key);
      }
    } else if (cursor && keyOf(cursor) === null && sameKind(cursor, wanted)) {
      match = cursor;
    }
    if (match) {
      if (match !== cursor) parent.insertBefore(match, cursor);
      else cursor = cursor.nextSibling;
      morphNode(match, wanted);
    } else {
      parent.insertBefore(wanted, cursor);
    }
  }
  while (cursor) {
    const next = cursor.nextSibling;
    cursor.remove();
    cursor = next;
  }
}

export function patch(root, markup) {
  const fresh = document.createElement('template');
  fresh.innerHTML = String(markup);
  morphChildren(root, fresh.content);
}
