// What the PC view remembers between redraws.
export const pcView = {
  tab: 'in',
  qrIndex: 0,
  draft: '',
  // set while one of the page's own rows is dragged out, so its drag events are not a drop
  draggingOwn: false,
};

// Phone-seen and now come from the same reply, so the two machines' clocks never meet.
export function phoneConnected(phoneSeen, now) {
  return phoneSeen > 0 && now - phoneSeen < 45000;
}
