// The staff page in Debian's headless Chromium, as the page and the proxy tests drive it: the
// browser and its one page, and the steps staff take there to log in and to issue a code.
import assert from "node:assert/strict";
import { chromium } from "playwright-core";

export const chromiumBin = process.env.VELMORA_CHROMIUM || "/usr/bin/chromium";
export const waitMs = 15000; // the longest any expectation waits for the page; never a fixed pause

// Headless, and without the browser's own traffic (updates, sync, QUIC) beside the test's.
export const chromiumFlags = [
  "--headless",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Chromium with its profile in the folder profile, and its page. args follow the flags above; the
// other options go to Playwright as they are (ignoreHTTPSErrors behind a test certificate).
export async function launchStaffBrowser(profile, { args = [], ...options } = {}) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumBin,
    headless: true,
    viewport: { width: 1100, height: 900 },
    ...options,
    args: [...chromiumFlags, ...args],
  });
  const page = context.pages()[0] || (await context.newPage());
  page.setDefaultTimeout(waitMs);
  return { context, page };
}

// Logs in on the login screen and waits for the list of reports.
export async function logIn(page, name, password) {
  await page.locator("#s-login").waitFor();
  await page.fill("#login-name", name);
  await page.fill("#login-password", password);
  await page.click("#login-button");
  await page.locator("#s-list").waitFor();
}

// Issues a code with "Yeni kontrol" (for player, when given) and gives it once the wait screen
// shows it waiting for its report.
export async function issueCode(page, player) {
  if (player !== undefined) await page.fill("#issue-player", player);
  await page.click("#issue-button");
  await page.locator("#s-wait").waitFor();
  await page.locator("#w-state", { hasText: "bekleniyor" }).waitFor();
  const code = await page.locator("#w-code").textContent();
  assert.match(code, /^\d{6}$/); // shown to staff whatever the game did with it
  return code;
}

// Keeps the requests the page makes for a code's state (its polling); stop() stops keeping them.
export function codePolls(page) {
  const polls = [];
  const onRequest = (req) => {
    if (/\/staff\/codes\/\d+$/.test(new URL(req.url()).pathname)) polls.push(req.url());
  };
  page.on("request", onRequest);
  return { polls, stop: () => page.off("request", onRequest) };
}

// Dismisses every dialog the page opens and keeps its message (the page opens none of its own).
export function dismissedDialogs(page) {
  const dialogs = [];
  page.on("dialog", (d) => {
    dialogs.push(d.message());
    d.dismiss();
  });
  return dialogs;
}
