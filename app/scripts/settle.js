// Waits for the animations and transitions that an agent's action started in
// the page to finish, so that the app answers with the page come to rest (a
// dialog that fades in is shown in full, a menu has slid open), and the
// agent's next look sees it so. Not waited for: animations that were running
// before the action, those that never end (a spinner), those that follow a
// scroll rather than time, and anything past args.boundMilliseconds.
// args.actedAt: when the action began, in milliseconds since the epoch: the
// page's clock (Date) and the app's are the machine's, so that moment is
// found on the page's timeline however long the page has been open.
// args.quietFrames: how many frames in a row must pass with nothing begun
// before the page counts as at rest (0: one look, at once). After a click,
// page frameworks often start a transition a frame or two later (in frame
// callbacks).
// Answers {"waitedFor": the number of animations waited for, "timedOut"?}.

// Animations the action began start at most a frame before the action's input
// has gone in; the margin also covers the clocks' coarseness.
const MARGIN_MS = 50;
// A frame in a page that draws none is not waited for longer; a page that
// draws no frames at all (args.drawn false: its window is minimised) waits
// a frame's time for each.
const FRAME_MS = 50;
const UNDRAWN_FRAME_MS = 16;

const endsAt = performance.now() + args.boundMilliseconds;
const actedAt = args.actedAt - (Date.now() - performance.now()) - MARGIN_MS;
const nextFrame = () => new Promise(resolve => {
  if (!args.drawn) {
    setTimeout(resolve, UNDRAWN_FRAME_MS);
    return;
  }
  requestAnimationFrame(() => resolve());
  setTimeout(resolve, FRAME_MS);
});
const pause = milliseconds => new Promise(resolve => setTimeout(resolve, Math.max(0, milliseconds)));

const begunByAction = animation => {
  if (animation.timeline !== document.timeline) return false;
  if (!animation.pending && animation.playState !== 'running') return false;
  const timing = animation.effect ? animation.effect.getComputedTiming() : null;
  if (!timing || !Number.isFinite(timing.endTime)) return false;
  return animation.startTime === null || animation.startTime >= actedAt;
};

return (async () => {
  const waitedFor = new Set();
  let framesWanted = args.quietFrames;
  let quietFrames = 0;
  for (;;) {
    const running = document.getAnimations().filter(begunByAction);
    const left = endsAt - performance.now();
    if (running.length === 0) {
      if (quietFrames >= framesWanted || left <= 0) return {waitedFor: waitedFor.size};
      await nextFrame();
      quietFrames++;
      continue;
    }
    if (left <= 0) return {waitedFor: waitedFor.size, timedOut: true};
    for (const animation of running) waitedFor.add(animation);
    await Promise.race([Promise.all(running.map(animation => animation.finished.catch(() => null))), pause(left)]);
    // The next may begin as one ends (a backdrop fades in, then the dialog).
    framesWanted = Math.max(framesWanted, 1);
    quietFrames = 0;
  }
})();
