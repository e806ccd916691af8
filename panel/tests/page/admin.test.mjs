// What staff do after the verdict, in Debian's headless Chromium against the real velmora-panel:
// the roles, the audit trail, the accounts, decisions and a player's history.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir, userInfo } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { addStaff, panelBin, postReport, reportJson, startPanel, stop, writeConf } from "./panel.mjs";
import { dismissedDialogs, launchStaffBrowser, logIn } from "./staff_page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const shots = path.join(here, "screenshots");
const token = "admin-test-tok";
const adminPassword = "yönetici-parola-1";
const staffPassword = "yetkili-parola-2";
const hostile = `<img src=x onerror=alert(1)>"'`;

let state, panel, origin, context, page, dialogs;

const post = (fields) => postReport(origin, reportJson(token, fields));

async function logout() {
  await page.click("#logout");
  await page.locator("#s-login").waitFor();
}

async function cells(selector) {
  return page.locator(selector + " tr").evaluateAll((trs) => trs.map((tr) => Array.from(tr.children).map((td) => td.textContent)));
}

before(async () => {
  assert.ok(panelBin, "VELMORA_PANEL_BIN names the velmora-panel binary");
  state = mkdtempSync(path.join(tmpdir(), "velmora-panel-admin-"));
  mkdirSync(shots, { recursive: true });
  const conf = writeConf(state, token);
  addStaff(conf, "ayse", adminPassword);
  addStaff(conf, "mehmet", staffPassword, "yetkili");
  const started = await startPanel(conf);
  panel = started.child;
  origin = started.origin;
  await post({ name: "Supheli_Oyuncu", code: "424242", verdict: "cheat", findings: ["vape"] });

  ({ context, page } = await launchStaffBrowser(path.join(state, "profile")));
  dialogs = dismissedDialogs(page);
  await page.goto(origin + "/");
});

after(async () => {
  if (context) await context.close();
  stop(panel);
  if (state) rmSync(state, { recursive: true, force: true });
});

describe("roles and the audit trail", () => {
  it("keeps a yetkili from the administrators' pages and routes", async () => {
    await logIn(page, "mehmet", staffPassword);
    assert.equal(await page.locator("#role").textContent(), "yetkili");
    assert.equal(await page.locator("#nav-audit").isHidden(), true);
    assert.equal(await page.locator("#nav-accounts").isHidden(), true);
    const statuses = await page.evaluate(async () => {
      const out = [];
      for (const p of ["/staff/admin/audit", "/staff/admin/settings", "/staff/admin/accounts"]) out.push((await fetch(p)).status);
      const posted = await fetch("/staff/admin/accounts", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ name: "sizma", password: "parola-1234", role: "yönetici" }),
      });
      out.push(posted.status);
      return out;
    });
    assert.deepEqual(statuses, [403, 403, 403, 403]);
    // A yetkili still issues codes, with a player's name that is shown later as text only.
    await page.fill("#issue-player", hostile);
    await page.click("#issue-button");
    await page.locator("#s-wait").waitFor();
    await page.screenshot({ path: path.join(shots, "30-role-yetkili.png") });
    await page.click("#wait-back");
    await logout();
  });

  it("shows a yönetici the audit trail, filtered by account and by action", async () => {
    await logIn(page, "ayse", adminPassword);
    assert.equal(await page.locator("#role").textContent(), "yönetici");
    await page.click("#rows tr");
    await page.locator("#s-detail").waitFor();
    await page.click("#back");
    await page.click("#nav-audit");
    await page.locator("#s-audit").waitFor();
    await page.waitForFunction(() => document.querySelectorAll("#audit-rows tr").length >= 5);
    const rows = await cells("#audit-rows");
    assert.deepEqual(
      rows.map((r) => [r[1], r[2], r[3]]),
      [
        ["ayse", "127.0.0.1", "Rapor açıldı"],
        ["ayse", "127.0.0.1", "Giriş"],
        ["mehmet", "127.0.0.1", "Çıkış"],
        ["mehmet", "127.0.0.1", "Kod verildi"],
        ["mehmet", "127.0.0.1", "Giriş"],
        ["komut satırı (" + userInfo().username + ")", "yerel", "Yetkili eklendi"],
        ["komut satırı (" + userInfo().username + ")", "yerel", "Yetkili eklendi"],
      ],
    );
    assert.ok(rows[3][4].endsWith(hostile), rows[3][4]); // the player's name, as text
    assert.equal(await page.locator("#audit-rows img").count(), 0);
    await page.fill("#audit-staff", "mehmet");
    await page.waitForFunction(() => document.querySelectorAll("#audit-rows tr").length === 3);
    await page.selectOption("#audit-action", "login");
    await page.waitForFunction(() => document.querySelectorAll("#audit-rows tr").length === 1);
    assert.deepEqual((await cells("#audit-rows"))[0].slice(1, 4), ["mehmet", "127.0.0.1", "Giriş"]);
    await page.screenshot({ path: path.join(shots, "31-audit-filtered.png"), fullPage: true });
    await page.fill("#audit-staff", "");
    await page.selectOption("#audit-action", "");
    await page.click("#settings-show");
    await page.locator("#settings").waitFor();
    const settings = await page.locator("#settings").textContent();
    assert.ok(settings.includes("Saklama (gün)30"), settings);
    assert.ok(!settings.includes(token), "no client token is shown");
    await page.waitForFunction(() => document.querySelector("#audit-rows tr td:nth-child(4)")?.textContent === "Ayarlar gösterildi");
    // The report's row opens the report.
    await page.locator("#audit-rows td.link").first().click();
    await page.locator("#s-detail").waitFor();
    assert.equal(await page.locator("#d-name").textContent(), "Supheli_Oyuncu");
    await page.click("#back");
    await page.click("#nav-audit");
    await page.locator("#settings").waitFor({ state: "hidden" });
    await page.screenshot({ path: path.join(shots, "32-audit.png"), fullPage: true });
  });

  it("lets a yönetici add, change and remove accounts, but not the only yönetici", async () => {
    await page.click("#nav-accounts");
    await page.locator("#s-accounts").waitFor();
    await page.waitForFunction(() => document.querySelectorAll("#account-rows tr").length === 2);
    await page.fill("#account-name", "zeynep");
    await page.fill("#account-password", "zeynep-parola-3");
    await page.selectOption("#account-role", "yetkili");
    await page.click("#account-button");
    await page.waitForFunction(() => document.querySelectorAll("#account-rows tr").length === 3);
    assert.deepEqual(
      (await cells("#account-rows")).map((r) => [r[0], r[1]]),
      [
        ["ayse", "yönetici"],
        ["mehmet", "yetkili"],
        ["zeynep", "yetkili"],
      ],
    );
    await page.click('#account-rows tr[data-name="mehmet"] button');
    await page.waitForFunction(() => document.querySelectorAll("#account-rows tr").length === 2);
    await page.click('#account-rows tr[data-name="ayse"] button');
    await page.locator("#account-error", { hasText: "Tek yönetici hesabı kaldırılamaz ve yetkili yapılamaz." }).waitFor();
    await page.screenshot({ path: path.join(shots, "33-accounts.png"), fullPage: true });
    await page.click("#nav-audit");
    await page.waitForFunction(() => document.querySelector("#audit-rows tr td:nth-child(4)")?.textContent === "Yetkili kaldırıldı");
    assert.deepEqual(dialogs, []);
  });

  it("records a decision on a report, and another, with its history and in the list", async () => {
    await page.click("#audit-back");
    await page.locator("#rows tr").first().waitFor();
    await page.click("#rows tr");
    await page.locator("#s-detail").waitFor();
    assert.equal(await page.locator("#d-decision").textContent(), "Henüz karar verilmedi.");
    await page.selectOption("#decision-choice", "İncelemede");
    await page.fill("#decision-note", hostile);
    await page.click("#decision-button");
    await page.waitForFunction(() => document.querySelectorAll("#d-decisions li").length === 1);
    await page.selectOption("#decision-choice", "Hile onaylandı");
    await page.fill("#decision-note", "vape.exe süreçte; kayıt: video-42");
    await page.click("#decision-button");
    await page.waitForFunction(() => document.querySelectorAll("#d-decisions li").length === 2);
    assert.ok((await page.locator("#d-decision").textContent()).startsWith("Hile onaylandı ayse · "));
    const history = await page.locator("#d-decisions li").evaluateAll((lis) => lis.map((li) => li.textContent));
    assert.ok(history[0].endsWith(" · ayse · Hile onaylandı — vape.exe süreçte; kayıt: video-42"), history[0]);
    assert.ok(history[1].endsWith(" · ayse · İncelemede — " + hostile), history[1]);
    assert.equal(await page.locator("#s-detail img").count(), 0);
    // A note with a bidirectional control is refused, and says so.
    await page.fill("#decision-note", "ters\u202eyazı");
    await page.click("#decision-button");
    await page.locator("#decision-error", { hasText: "kontrol karakteri" }).waitFor();
    await page.screenshot({ path: path.join(shots, "34-decision.png"), fullPage: true });
    // The detail opened again shows the same, and the list the latest decision.
    await page.click("#back");
    await page.waitForFunction(() => document.querySelector("#rows .dtag")?.textContent === "Hile onaylandı");
    await page.screenshot({ path: path.join(shots, "35-list-decided.png") });
    await page.click("#nav-audit");
    await page.waitForFunction(() => document.querySelector("#audit-rows tr td:nth-child(4)")?.textContent === "Karar");
    assert.equal(
      await page.locator("#audit-rows tr").first().locator("td").nth(4).textContent(),
      "Hile onaylandı: vape.exe süreçte; kayıt: video-42",
    );
    assert.deepEqual(dialogs, []);
  });

  it("shows a player's earlier checks with their decisions, and the other names of the same PC", async () => {
    const pc = "5f".repeat(32);
    await post({ name: "Yan_Hesap", code: "515151", verdict: "clean", machine: pc });
    await post({ name: "supheli_oyuncu", code: "525252", verdict: "suspicious", machine: pc });
    await page.click("#audit-back");
    await page.waitForFunction(() => document.querySelector("#rows tr td:nth-child(2)")?.textContent === "supheli_oyuncu");
    await page.click("#rows tr");
    await page.locator("#s-detail").waitFor();
    await page.waitForFunction(() => document.querySelectorAll("#d-history li.link").length === 1);
    const earlier = await page.locator("#d-history li").first().textContent();
    assert.ok(earlier.startsWith("Hile "), earlier);
    assert.ok(earlier.includes(" · Supheli_Oyuncu · 424242"), earlier);
    assert.ok(earlier.endsWith("Hile onaylandı"), earlier);
    const names = await page.locator("#d-machine li").evaluateAll((lis) => lis.map((li) => li.textContent));
    assert.equal(names.length, 1);
    assert.ok(names[0].startsWith("Yan_Hesap · 1 kontrol · son: "), names[0]);
    await page.screenshot({ path: path.join(shots, "36-history.png"), fullPage: true });
    // The earlier check opens, and it has no earlier one nor a PC of its own (an older program).
    await page.click("#d-history li.link");
    await page.waitForFunction(() => document.querySelector("#d-name")?.textContent === "Supheli_Oyuncu");
    assert.equal(await page.locator("#d-history li").textContent(), "Yok");
    assert.equal(await page.locator("#d-machine li").textContent(), "Yok");
    assert.deepEqual(dialogs, []);
  });
});
