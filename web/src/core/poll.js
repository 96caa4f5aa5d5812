// The long-poll loop on the state route: one loop at a time, one request at a time. The
// server holds a waiting request up to 20 s, so the 28 s time-out only fires on a dead link.
import { withK } from './api.js';
import { retryDelay, stateTimeout } from './backoff.js';
import { prefetchSmall } from './cached.js';
import { saveLocalCopy } from './local_copy.js';
import { page, state } from './page.js';
import { render, renderTimes } from './view.js';

const stateFields = ['v', 'items', 'pcClip', 'pcClipTime', 'phoneSeen', 'now', 'info', 'settings'];

let running = null;
let restartTimer = 0;

class Loop {
  constructor() {
    this.stopped = false;
    this.request = null;
    this.wakeUp = null;
  }

  stop() {
    this.stopped = true;
    this.request?.abort();
    this.wakeUp?.();
  }

  sleep(ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(resolve, ms);
      this.wakeUp = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  }
}

// While offline the page asks as if it knew nothing: a program that restarted counts its
// versions from 1 again and could otherwise hold the request for 20 s on a matching number,
// keeping the offline banner up although the PC is back.
function versionToSend() {
  return state.offline ? 0 : state.v;
}

async function fetchState(loop) {
  const controller = new AbortController();
  loop.request = controller;
  const v = versionToSend();
  const timer = setTimeout(() => controller.abort(), stateTimeout(v));
  try {
    const res = await fetch(withK(`/api/state?wait=1&v=${v}`), {
      cache: 'no-store',
      signal: controller.signal,
    });
    if (res.status === 401) return { unauth: true };
    if (!res.ok) throw new Error(String(res.status));
    return { data: await res.json() };
  } finally {
    clearTimeout(timer);
    loop.request = null;
  }
}

function applyReply(data) {
  const before = { v: state.v, offline: state.offline, connecting: state.connecting };
  for (const field of stateFields) {
    if (field in data) state[field] = data[field];
  }
  state.offline = false;
  state.connecting = false;
  if (data.v !== before.v || !state.rendered || before.offline || before.connecting) {
    render();
    if (!page.isPC) {
      saveLocalCopy(state);
      prefetchSmall();
    }
  } else {
    renderTimes();
  }
}

async function run(loop) {
  let failures = 0;
  while (!loop.stopped && document.visibilityState === 'visible') {
    let reply;
    try {
      reply = await fetchState(loop);
    } catch {
      if (loop.stopped) return;
      failures++;
      if (state.connecting || (!state.offline && failures >= 2)) {
        state.offline = true;
        state.connecting = false;
        render();
      }
      await loop.sleep(retryDelay(failures));
      continue;
    }
    if (loop.stopped) return;
    if (reply.unauth) {
      state.unauth = true;
      render();
      return;
    }
    failures = 0;
    applyReply(reply.data);
  }
}

// Without a key every state request would be refused: the pairing screen waits for a scan.
export function poll() {
  if (running || page.wizard || !page.key) return;
  const loop = new Loop();
  running = loop;
  run(loop).finally(() => {
    if (running === loop) running = null;
  });
}

export function isPolling() {
  return running !== null;
}

export function refresh() {
  if (page.wizard) return;
  running?.stop();
  running = null;
  clearTimeout(restartTimer);
  restartTimer = setTimeout(poll, 30);
}
