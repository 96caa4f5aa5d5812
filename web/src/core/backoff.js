// Wait before the next state request after `failures` failures in a row: 800 ms more each
// time for five tries, then 5 s for every later one.
export function retryDelay(failures) {
  return failures <= 5 ? 800 * failures : 5000;
}

export function stateTimeout(version) {
  return version === 0 ? 5000 : 28000;
}
