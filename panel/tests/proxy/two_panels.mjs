// The staff page in headless Chromium through the nginx front pinned to panel A: a code issued with
// "Yeni kontrol", its report posted through the front pinned to panel B, and the report on A's wait
// screen through A's event stream. Run by two_panels.sh, which passes the origin, the fronts'
// addresses, the certificate and the password.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import https from "node:https";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { reportJson } from "../page/panel.mjs";
import { codePolls, issueCode, launchStaffBrowser, logIn } from "../page/staff_page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const origin = new URL(process.env.PANEL_ORIGIN); // https://panel.example.net:PORT
const addressA = process.env.PANEL_ADDRESS_A;
const addressB = process.env.PANEL_ADDRESS_B;
const ca = readFileSync(process.env.PANEL_CA);
const password = process.env.PANEL_PASSWORD;
const token = process.env.PANEL_TOKEN;
const shots = path.join(here, "..", "page", "screenshots");
mkdirSync(shots, { recursive: true });
const profile = mkdtempSync(path.join(tmpdir(), "velmora-two-panels-browser-"));

// A report as the program posts it, sent to the front at address under the public name.
function postReport(address, body) {
  return new Promise((resolve, reject) => {
    const req = https.request(
      { host: address, port: origin.port, servername: origin.hostname, ca, path: "/api/tarsk", method: "POST",
        headers: { Host: origin.host, "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) } },
      (res) => {
        let text = "";
        res.on("data", (c) => (text += c));
        res.on("end", () => resolve(res.statusCode + " " + text));
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

const { context, page } = await launchStaffBrowser(profile, {
  ignoreHTTPSErrors: true, // the test's own certificate; the name and the scheme are the real ones
  args: [`--host-resolver-rules=MAP ${origin.hostname} ${addressA}`],
});
try {
  await page.goto(origin.href);
  await logIn(page, "ayse", password);
  // Over HTTP/2, as through the one panel's front: six staff tabs would otherwise hold every
  // connection the browser opens to the host.
  const protocol = await page.evaluate(() => performance.getEntriesByType("navigation")[0].nextHopProtocol);
  assert.equal(protocol, "h2");

  const { polls } = codePolls(page);
  const code = await issueCode(page);
  const report = reportJson(token, { code, name: "Uzak_Oyuncu" });
  const started = Date.now();
  assert.equal(await postReport(addressB, report), "200 ok");
  await page.locator("#w-reports .card-report").waitFor();
  const shownMs = Date.now() - started;
  await page.click("#w-reports .card-report");
  await page.locator("#s-detail").waitFor();
  assert.equal(await page.locator("#d-name").textContent(), "Uzak_Oyuncu");
  assert.equal(await page.locator("#d-issuer").textContent(), "ayse");
  assert.deepEqual(polls, [], "the report came through A's event stream");
  await page.screenshot({ path: path.join(shots, "two-panels-code-answered.png"), fullPage: true });
  console.log(`browser on A: HTTP/2, a code issued on A, its report posted to B shown on A's wait screen ${shownMs} ms after B's answer`);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
