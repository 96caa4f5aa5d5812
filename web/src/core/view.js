// The link between the network code and the views: core code asks for a redraw, the start-up
// code decides which view draws.
import { state } from './page.js';

let drawView = () => {};

export function setView(draw) {
  drawView = draw;
}

export function render() {
  drawView();
  state.rendered = true;
}
