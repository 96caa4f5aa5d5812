// The link between the network code and the views: core code asks for a redraw, the start-up
// code decides which view draws. A reply that changes only the times (phoneSeen, now) asks
// for the small redraw of what shows them (the PC view's status card), nothing else.
import { state } from './page.js';

let drawView = () => {};
let drawTimes = () => {};

export function setView(draw, drawTimesOnly = () => {}) {
  drawView = draw;
  drawTimes = drawTimesOnly;
}

export function render() {
  drawView();
  state.rendered = true;
}

export function renderTimes() {
  if (state.rendered) drawTimes();
}
