// Arrow keys, Home and End move between the tabs of a tab list (one tab in the Tab order).
const moves = { ArrowLeft: -1, ArrowRight: 1, Home: -Infinity, End: Infinity };

export function installTabKeys() {
  document.addEventListener('keydown', (event) => {
    const tab = event.target.closest?.('[role="tab"]');
    if (!tab || !(event.key in moves)) return;
    const tabs = [...tab.closest('[role="tablist"]').querySelectorAll('[role="tab"]')];
    const step = moves[event.key];
    const at = tabs.indexOf(tab);
    const next = Number.isFinite(step)
      ? tabs[(at + step + tabs.length) % tabs.length]
      : tabs[step < 0 ? 0 : tabs.length - 1];
    event.preventDefault();
    next.click();
    next.focus();
  });
}
