// The velmora-panel as the page tests run it: a configuration of its own in the test's folder,
// staff accounts added through its command line, the program started and ended with the test
// process, and the reports the Windows program would post to it.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";

export const panelBin = process.env.VELMORA_PANEL_BIN;

// setpriv's arguments that start bin with args and end it with this test process (a parent-death
// signal), also when the test is killed before its own cleanup runs.
const orphanless = (bin, args) => ["--pdeathsig", "KILL", "--", bin, ...args];

// Writes state/panel.conf: a panel on a free loopback port with its database in state, then the
// extra lines. Gives the file's path.
export function writeConf(state, token, extra = []) {
  const conf = path.join(state, "panel.conf");
  writeFileSync(
    conf,
    [
      "listen = 127.0.0.1:0",
      `database = ${state}/reports.db`,
      `token = ${token}`,
      "min_version = 2.1",
      "latest_version = 2.1",
      ...extra,
      "",
    ].join("\n"),
  );
  return conf;
}

// Adds a staff account (role by default the panel's own) as an operator does, password typed twice.
export function addStaff(conf, name, password, role) {
  const args = ["--config", conf, "add-staff", name];
  if (role) args.push("--role", role);
  const added = spawnSync(panelBin, args, { input: `${password}\n${password}\n` });
  assert.equal(added.status, 0, String(added.stderr));
}

// Starts a program and waits for the line that the pattern finds: gives the child and the
// pattern's first group. stdin "pipe" keeps the program's standard input for the test to end.
export function startUntil(bin, args, pattern, stdin = "ignore") {
  return new Promise((resolve, reject) => {
    const child = spawn("setpriv", orphanless(bin, args), { stdio: [stdin, "pipe", "inherit"] });
    let out = "";
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(bin + " ended with " + code)));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = out.match(pattern);
      if (m) resolve({ child, match: m[1] });
    });
  });
}

// Starts the panel with conf: gives the child and the origin it listens on.
export async function startPanel(conf) {
  const { child, match } = await startUntil(panelBin, ["--config", conf], /listening on (http:\/\/127\.0\.0\.1:\d+)/);
  return { child, origin: match };
}

// Ends a program that startUntil started, which is then no failure.
export function stop(child) {
  if (!child) return;
  child.removeAllListeners("exit");
  child.kill("SIGTERM");
}

// A report as the program sends it: a clean Windows PC unless fields say otherwise.
export function reportJson(token, fields) {
  return JSON.stringify({
    code: "100001",
    findings: [],
    mc: "Vanilla 1.20.1",
    mods: null,
    name: "Oyuncu_1",
    notes: null,
    os: "windows",
    token,
    verdict: "clean",
    version: "2.1",
    ...fields,
  });
}

// Posts a report to the panel at origin, which must take it.
export async function postReport(origin, body) {
  const res = await fetch(origin + "/api/tarsk", { method: "POST", headers: { "Content-Type": "application/json" }, body });
  assert.equal(res.status, 200, await res.text());
}
