// The page's second clock (web/timers.js): a worker's timers keep their time in a tab the
// person has left, where the browser holds the page's own timers back.
'use strict';

const timers = new Map();

onmessage = ({ data }) => {
  if (data.cancel !== undefined) {
    clearTimeout(timers.get(data.cancel));
    timers.delete(data.cancel);
    return;
  }
  timers.set(data.id, setTimeout(() => {
    timers.delete(data.id);
    postMessage(data.id);
  }, data.ms));
};
