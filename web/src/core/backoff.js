// Wait before the next state request after `failures` failures in a row.
export function retryDelay(failures) {
  return Math.min(5000, 800 * failures);
}

export function stateTimeout(version) {
  return version === 0 ? 5000 : 28000;
}
