// Staff page tests with the code shown in the game: the real velmora-panel pointed at the stand-in
// RCON server (velmora-rcon-fixture), driven in Debian's headless Chromium; and the banner of a
// full database.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { addStaff, panelBin, reportJson, startPanel, startUntil, stop, writeConf } from "./panel.mjs";
import { issueCode, launchStaffBrowser, logIn } from "./staff_page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtureBin = process.env.VELMORA_RCON_FIXTURE;
const shots = path.join(here, "screenshots");
const token = "rcon-test-tok";
const password = "doğru-parola-42";

let state, panel, fixture, origin, context, page;

const report = (fields) => reportJson(token, fields);

before(async () => {
  assert.ok(panelBin, "VELMORA_PANEL_BIN names the velmora-panel binary");
  assert.ok(fixtureBin, "VELMORA_RCON_FIXTURE names the velmora-rcon-fixture binary");
  state = mkdtempSync(path.join(tmpdir(), "velmora-panel-rcon-"));
  mkdirSync(shots, { recursive: true });
  const secret = path.join(state, "rcon-password");
  writeFileSync(secret, "gizli-rcon-parolasi\n", { mode: 0o600 });
  const started = await startUntil(fixtureBin, [secret, "Mehmet_K"], /port (\d+)\n/, "pipe");
  fixture = started.child;
  const conf = writeConf(state, token, [
    "report_rate_per_address = 0",
    "max_database_mb = 1",
    "unissued_share_percent = 100", // the banner test fills the database with codes never issued
    `rcon_address = 127.0.0.1:${started.match}`,
    `rcon_password_file = ${secret}`,
  ]);
  addStaff(conf, "ayse", password);
  const served = await startPanel(conf);
  panel = served.child;
  origin = served.origin;
  ({ context, page } = await launchStaffBrowser(path.join(state, "profile")));
  await page.goto(origin + "/");
  await logIn(page, "ayse", password);
});

after(async () => {
  if (context) await context.close();
  stop(panel);
  stop(fixture);
  if (state) rmSync(state, { recursive: true, force: true });
});

async function issueFor(player) {
  await page.locator("#s-list").waitFor();
  const code = await issueCode(page, player);
  return { code, delivery: await page.locator("#w-delivery").textContent() };
}

describe("staff page with RCON", () => {
  it("asks for the player's name", async () => {
    await page.waitForFunction(() => document.querySelector("#issue-player").placeholder === "Oyuncu adı (oyunda gösterilir)");
    await page.fill("#issue-player", "");
    await page.click("#issue-button");
    await page.locator("#issue-error", { hasText: "Oyuncunun oyundaki adını yaz (3–16 harf, rakam veya _)." }).waitFor();
    await page.fill("#issue-player", "Mehmet K");
    await page.click("#issue-button");
    await page.locator("#issue-error", { hasText: "Oyuncunun oyundaki adını yaz" }).waitFor();
    assert.equal(await page.locator("#s-list").isHidden(), false);
  });

  it("shows the code in the game when the player is online", async () => {
    const { delivery } = await issueFor("Mehmet_K");
    assert.equal(delivery, "oyunda gösterildi");
    await page.screenshot({ path: path.join(shots, "20-rcon-shown.png") });
    await page.click("#wait-back");
  });

  it("says when the player is not in the game, with the code to hand out", async () => {
    const { delivery } = await issueFor("Baska_Biri");
    assert.equal(delivery, "oyuncu oyunda değil");
    await page.screenshot({ path: path.join(shots, "21-rcon-offline.png") });
    await page.click("#wait-back");
  });

  it("says when the server's RCON cannot be reached", async () => {
    fixture.removeAllListeners("exit");
    const ended = new Promise((resolve) => fixture.on("exit", resolve));
    fixture.stdin.end(); // the stand-in ends with its standard input
    await ended;
    fixture = null;
    const { delivery } = await issueFor("Mehmet_K");
    assert.equal(delivery, "RCON bağlantısı kurulamadı");
    await page.screenshot({ path: path.join(shots, "22-rcon-unreachable.png") });
    await page.click("#wait-back");
  });

  it("shows a banner once the database is full", async () => {
    assert.equal(await page.locator("#storage-full").isHidden(), true);
    const findings = Array.from({ length: 100 }, () => "a".repeat(590));
    let status = 200;
    for (let i = 0; i < 100 && status === 200; i++) {
      const res = await fetch(origin + "/api/tarsk", { method: "POST", body: report({ code: String(500000 + i), findings }) });
      status = res.status;
      await res.text();
    }
    assert.equal(status, 507);
    await page.locator("#storage-full").waitFor();
    assert.equal(await page.locator("#storage-full").textContent(), "Depolama dolu: raporlar kaydedilmiyor");
    await page.screenshot({ path: path.join(shots, "23-storage-full.png") });
  });
});
