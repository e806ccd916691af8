// The staff page in headless Chromium through nginx: the browser's own Origin, the Secure cookie
// over TLS, the list, and a code issued with "Yeni kontrol" whose report arrives through the
// event stream across the proxy. Run by nginx_front.sh, which passes the origin and the password.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { reportJson } from "../page/panel.mjs";
import { codePolls, issueCode, launchStaffBrowser, logIn } from "../page/staff_page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const origin = process.env.PANEL_ORIGIN; // https://panel.example.net:PORT, served by nginx on 127.0.0.1
const password = process.env.PANEL_PASSWORD;
const token = process.env.PANEL_TOKEN;
const shots = path.join(here, "..", "page", "screenshots");
mkdirSync(shots, { recursive: true });
const profile = mkdtempSync(path.join(tmpdir(), "velmora-proxy-browser-"));

const { context, page } = await launchStaffBrowser(profile, {
  ignoreHTTPSErrors: true, // the test's own certificate; the name and the scheme are the real ones
  args: ["--host-resolver-rules=MAP panel.example.net 127.0.0.1"],
});
try {
  await page.goto(origin + "/");
  await logIn(page, "ayse", password);
  // Over HTTP/2, so that many staff tabs share one connection to the host.
  const protocol = await page.evaluate(() => performance.getEntriesByType("navigation")[0].nextHopProtocol);
  assert.equal(protocol, "h2");
  const cookie = (await context.cookies()).find((c) => c.name === "velmora_panel");
  assert.ok(cookie, "the session cookie is set");
  assert.equal(cookie.secure, true);
  assert.equal(cookie.httpOnly, true);
  assert.equal(cookie.sameSite, "Strict");

  await page.fill("#filter", "vekil");
  await page.waitForFunction(() => document.querySelector("#rows tr td:nth-child(2)")?.textContent === "Vekil_Oyuncu");
  await page.fill("#filter", "");

  const { polls } = codePolls(page);
  const code = await issueCode(page);
  // Sent from the page itself (same origin), since only the browser resolves the public name here.
  const report = reportJson(token, { code, name: "Kodlu_Oyuncu" });
  const sent = await page.evaluate(async (body) => {
    const res = await fetch("/api/tarsk", { method: "POST", headers: { "Content-Type": "application/json" }, body });
    return res.status + " " + (await res.text());
  }, report);
  assert.equal(sent, "200 ok");
  await page.locator("#w-reports .card-report").waitFor();
  await page.click("#w-reports .card-report");
  await page.locator("#s-detail").waitFor();
  assert.equal(await page.locator("#d-name").textContent(), "Kodlu_Oyuncu");
  assert.equal(await page.locator("#d-issuer").textContent(), "ayse");
  assert.deepEqual(polls, [], "the report came through the event stream across nginx");
  await page.screenshot({ path: path.join(shots, "proxy-code-answered.png"), fullPage: true });
  console.log("browser through nginx: HTTP/2, login, Secure cookie, list, issued code answered through the stream");
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
