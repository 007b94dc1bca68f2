// A page's word to the judge: its own state, POSTed as JSON to the server it
// came from whenever a widget says it changed, tagged with the run in the
// page's address (?run=ID). A frame of another site gets the run from its
// own address and reports to its own server, which shares the store.
const run = new URLSearchParams(location.search).get("run") ?? "";
let sequence = 0;
window.report = function report(state) {
  fetch(`/report?run=${encodeURIComponent(run)}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ sequence: ++sequence, at: Date.now(), ...state }),
    keepalive: true,
  });
};
window.reportRun = run;
