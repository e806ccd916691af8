// Staff page tests: the real velmora-panel with a fresh database, driven in Debian's headless Chromium.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { addStaff, panelBin, postReport, reportJson, startPanel, stop, writeConf } from "./panel.mjs";
import { codePolls, dismissedDialogs, launchStaffBrowser, waitMs } from "./staff_page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const shots = path.join(here, "screenshots");
const token = "page-test-tok";
const password = "doğru-parola-42";

const historySuffix = " (geçmişte çalıştırılmış)";
const hostileText = `Robert'); DROP TABLE reports;-- <img src=x onerror=alert(1)>`;
// A game description of 600 bytes, most of them one word: the list must not grow wider than the page.
const longMc = hostileText + "_" + "x".repeat(600 - hostileText.length - 1);

let state, panel, origin, context, page, dialogs;

const report = (fields) => reportJson(token, fields);
const post = (fields) => postReport(origin, report(fields));

// A report sent from another loopback address (as a forger's would come from elsewhere).
function postFrom(localAddress, fields) {
  const url = new URL(origin + "/api/tarsk");
  const body = report(fields);
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: url.hostname, port: url.port, path: url.pathname, method: "POST", localAddress,
        headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) } },
      (res) => {
        let text = "";
        res.on("data", (c) => (text += c));
        res.on("end", () => (res.statusCode === 200 ? resolve() : reject(new Error(res.statusCode + " " + text))));
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

// The list's cells as text; a report's mark is read apart, with marks().
async function rows() {
  return page.locator("#rows tr").evaluateAll((trs) =>
    trs.map((tr) =>
      Array.from(tr.children).map((td) => {
        const copy = td.cloneNode(true);
        for (const m of copy.querySelectorAll(".mark")) m.remove();
        return copy.textContent;
      }),
    ),
  );
}

async function marks() {
  return page.locator("#rows tr").evaluateAll((trs) => trs.map((tr) => tr.querySelector(".mark")?.textContent || ""));
}

const codeCell = (code) => document.querySelector("#rows tr td:nth-child(3)")?.firstChild?.textContent === code;

before(async () => {
  assert.ok(panelBin, "VELMORA_PANEL_BIN names the velmora-panel binary");
  state = mkdtempSync(path.join(tmpdir(), "velmora-panel-page-"));
  mkdirSync(shots, { recursive: true });
  const conf = writeConf(state, token);
  addStaff(conf, "ayse", password);
  const started = await startPanel(conf);
  panel = started.child;
  origin = started.origin;

  await post({ name: "Ahmet_01", code: "111111", verdict: "clean", mc: "Vanilla 1.20.1" });
  await post({
    name: "zeynep",
    code: "222222",
    verdict: "cheat",
    mc: "Fabric 1.20.1",
    os: "linux",
    findings: [
      "vape",
      "wurst" + historySuffix,
      "~autohotkey",
      "meteor (jar içeriği: sodium-fabric-0.5.3.jar)",
      "~oyuna dışarıdan eklenmiş: agent.jar",
    ],
    evidence: [
      { finding: "vape", source: "süreç", text: "vape.exe" },
      { finding: "wurst" + historySuffix, source: "Prefetch", text: "WURST.EXE-1A2B3C4D.pf" },
      { finding: "meteor (jar içeriği: sodium-fabric-0.5.3.jar)", source: "jar içeriği", text: "meteordevelopment/meteorclient/" },
    ],
    mods: ["sodium-fabric-0.5.3.jar", "meteor-client-0.5.4.jar"],
    notes: ["C:\\Users\\z\\AppData\\Local\\Temp\\inj.dll"],
  });
  await post({
    name: "Robert_Tables",
    code: "333333",
    verdict: "suspicious",
    mc: longMc,
    findings: ["<b>x</b> & \"y\"", hostileText],
    evidence: [{ finding: hostileText, source: "pencere", text: hostileText }],
  });

  ({ context, page } = await launchStaffBrowser(path.join(state, "profile")));
  dialogs = dismissedDialogs(page);
  await page.goto(origin + "/");
});

after(async () => {
  if (context) await context.close();
  stop(panel);
  if (state) rmSync(state, { recursive: true, force: true });
});

describe("staff page", () => {
  it("refuses a wrong password", async () => {
    await page.locator("#s-login").waitFor();
    assert.equal(await page.title(), "Velmora Anti-Cheat — Yetkili Paneli");
    await page.fill("#login-name", "ayse");
    await page.fill("#login-password", "yanlış-parola");
    await page.click("#login-button");
    await page.locator("#login-error", { hasText: "Kullanıcı adı veya şifre hatalı." }).waitFor();
    assert.equal(await page.locator("#s-list").isHidden(), true);
    const cookies = await context.cookies();
    assert.equal(cookies.length, 0);
    await page.screenshot({ path: path.join(shots, "1-login-refused.png") });
  });

  it("logs in with the right password", async () => {
    await page.fill("#login-password", password);
    await page.click("#login-button");
    await page.locator("#s-list").waitFor();
    assert.equal(await page.locator("#who").textContent(), "ayse");
    const [cookie] = await context.cookies();
    assert.equal(cookie.name, "velmora_panel");
    assert.equal(cookie.httpOnly, true);
    assert.equal(cookie.sameSite, "Strict");
    assert.equal(await page.evaluate(() => document.cookie), "");
  });

  it("lists the reports newest first, with verdict badges and names shown literally", async () => {
    await page.locator("#rows tr").nth(2).waitFor();
    const list = await rows();
    assert.deepEqual(
      list.map((r) => [r[1], r[2], r[3], r[4], r[5]]),
      [
        ["Robert_Tables", "333333", "Şüpheli", longMc, "Windows"],
        ["zeynep", "222222", "Hile", "Fabric 1.20.1", "Linux"],
        ["Ahmet_01", "111111", "Temiz", "Vanilla 1.20.1", "Windows"],
      ],
    );
    const badges = await page.locator("#rows .badge").evaluateAll((b) => b.map((e) => e.className));
    assert.deepEqual(badges, ["badge suspicious", "badge cheat", "badge clean"]);
    // No code was issued for these: each is marked, and none names who issued its code.
    assert.deepEqual(await marks(), ["verilmemiş kod", "verilmemiş kod", "verilmemiş kod"]);
    assert.deepEqual(list.map((r) => r[6]), ["—", "—", "—"]);
    assert.deepEqual(list.map((r) => r[7]), ["127.0.0.1", "127.0.0.1", "127.0.0.1"]);  // the sender's address
    assert.equal(await page.locator("#rows img").count(), 0);
    const width = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(width[0] <= width[1], "the list stays within the page: " + width);
    assert.deepEqual(dialogs, []);
    await page.screenshot({ path: path.join(shots, "2-list.png") });
  });

  it("filters by code and by player name", async () => {
    await page.fill("#filter", "222222");
    await page.waitForFunction(() => document.querySelectorAll("#rows tr").length === 1);
    assert.equal((await rows())[0][1], "zeynep");
    await page.fill("#filter", "ahmet");
    await page.waitForFunction(() => document.querySelector("#rows tr td:nth-child(2)")?.textContent === "Ahmet_01");
    assert.equal((await rows()).length, 1);
    await page.fill("#filter", "999999");
    await page.locator("#empty").waitFor();
    assert.equal((await rows()).length, 0);
    await page.fill("#filter", "222");  // a code is matched whole
    await page.locator("#empty").waitFor();
    await page.fill("#filter", "ZEY");  // a name by its start, in any case
    await page.waitForFunction(() => document.querySelectorAll("#rows tr").length === 1);
    assert.equal((await rows())[0][1], "zeynep");
    await page.screenshot({ path: path.join(shots, "3-filter.png") });
  });

  it("shows a report's detail with each finding's kind marked, the jar-content and launch findings too", async () => {
    await page.click("#rows tr");
    await page.locator("#s-detail").waitFor();
    assert.equal(await page.locator("#d-name").textContent(), "zeynep");
    assert.equal(await page.locator("#d-verdict").textContent(), "Hile");
    assert.equal(await page.locator("#d-code").textContent(), "222222");
    assert.equal(await page.locator("#d-mc").textContent(), "Fabric 1.20.1");
    assert.equal(await page.locator("#d-os").textContent(), "Linux");
    assert.equal(await page.locator("#d-version").textContent(), "v2.1");
    assert.equal(await page.locator("#d-mark").textContent(), "verilmemiş kod");
    assert.equal(await page.locator("#d-issuer").textContent(), "—");
    const findings = await page.locator("#d-findings li").evaluateAll((lis) =>
      lis.map((li) => [li.querySelector(".text").textContent, li.querySelector(".tag")?.textContent]),
    );
    // Under each finding, where the program found it.
    const evidence = await page.locator("#d-findings li").evaluateAll((lis) =>
      lis.map((li) => li.querySelector(".evidence")?.textContent || ""),
    );
    assert.deepEqual(evidence, [
      "süreç: vape.exe",
      "Prefetch: WURST.EXE-1A2B3C4D.pf",
      "",
      "jar içeriği: meteordevelopment/meteorclient/",
      "",
    ]);
    assert.deepEqual(findings, [
      ["vape", "Bulundu"],
      ["wurst", "Geçmişte kullanılmış"],
      ["autohotkey", "Zayıf bulgu"],
      ["meteor (jar içeriği: sodium-fabric-0.5.3.jar)", "Bulundu"],
      ["oyuna dışarıdan eklenmiş: agent.jar", "Zayıf bulgu"],
    ]);
    assert.deepEqual(await page.locator("#d-mods li").allTextContents(), [
      "sodium-fabric-0.5.3.jar",
      "meteor-client-0.5.4.jar",
    ]);
    assert.deepEqual(await page.locator("#d-notes li").allTextContents(), [
      "C:\\Users\\z\\AppData\\Local\\Temp\\inj.dll",
    ]);
    await page.screenshot({ path: path.join(shots, "4-detail.png"), fullPage: true });
  });

  it("shows a hostile report's texts as text", async () => {
    await page.click("#back");
    await page.fill("#filter", "333333");
    await page.waitForFunction(codeCell, "333333");
    await page.click("#rows tr");
    await page.locator("#s-detail").waitFor();
    assert.equal(await page.locator("#d-name").textContent(), "Robert_Tables");
    assert.equal(await page.locator("#d-mc").textContent(), longMc);
    assert.deepEqual(await page.locator("#d-findings .text").allTextContents(), ['<b>x</b> & "y"', hostileText]);
    assert.deepEqual(await page.locator("#d-findings .evidence").allTextContents(), ["pencere: " + hostileText]);
    assert.equal(await page.locator("#s-detail b, #s-detail img").count(), 0);
    assert.deepEqual(dialogs, []);
  });

  it("shows a new report as soon as it arrives", async () => {
    await page.click("#back");
    await page.fill("#filter", "444444");
    await page.locator("#empty").waitFor();
    await post({ name: "yeni_oyuncu", code: "444444", verdict: "suspicious", findings: ["~ahk"] });
    await page.waitForFunction(() => document.querySelector("#rows tr td:nth-child(2)")?.textContent === "yeni_oyuncu");
    assert.deepEqual((await rows()).map((r) => [r[1], r[2], r[3]]), [["yeni_oyuncu", "444444", "Şüpheli"]]);
    await page.fill("#filter", "");
    await page.waitForFunction(() => document.querySelectorAll("#rows tr").length === 4);
    assert.equal((await rows())[0][1], "yeni_oyuncu");
    await page.screenshot({ path: path.join(shots, "5-live.png") });
  });

  it("issues a code, shows it large and shows its report the moment it arrives", async () => {
    await page.locator("#s-list").waitFor();
    const { polls, stop: stopPolls } = codePolls(page);
    await page.fill("#issue-player", "Mehmet_K");
    await page.click("#issue-button");
    await page.locator("#s-wait").waitFor();
    const code = await page.locator("#w-code").textContent();
    assert.match(code, /^\d{6}$/);
    assert.equal(await page.locator("#w-player").textContent(), "Oyuncu: Mehmet_K");
    await page.locator("#w-state", { hasText: "bekleniyor" }).waitFor();
    assert.match(await page.locator("#w-expires").textContent(), /^Kod \d\d:\d\d saatine kadar geçerli\.$/);
    const size = await page.locator("#w-code").evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
    assert.ok(size >= 60, "the code is shown large: " + size);
    await page.screenshot({ path: path.join(shots, "6-code-waiting.png") });

    await post({ name: "Mehmet_K", code, verdict: "cheat", findings: ["vape"] });
    // The report shows on the wait screen as it arrives; staff open it from there.
    await page.locator("#w-reports .card-report").waitFor();
    assert.equal(await page.locator("#w-state").textContent(), "rapor geldi");
    assert.equal(await page.locator("#w-reports .badge").textContent(), "Hile");
    assert.equal(await page.locator("#w-several").isHidden(), true);
    await page.click("#w-reports .card-report");
    await page.locator("#s-detail").waitFor();
    assert.equal(await page.locator("#d-name").textContent(), "Mehmet_K");
    assert.equal(await page.locator("#d-code").textContent(), code);
    assert.equal(await page.locator("#d-verdict").textContent(), "Hile");
    assert.equal(await page.locator("#d-issuer").textContent(), "ayse");
    assert.equal(await page.locator("#d-mark").isHidden(), true);
    stopPolls();
    assert.deepEqual(polls, [], "the report came through the event stream, without polling");
    await page.screenshot({ path: path.join(shots, "7-code-answered.png"), fullPage: true });

    // The same code sent again: both are marked, in the list and in the detail, with the other beside.
    await post({ name: "Mehmet_K", code, verdict: "clean" });
    await page.click("#back");
    await page.fill("#filter", code);
    await page.waitForFunction(() => document.querySelectorAll("#rows tr").length === 2);
    await page.waitForFunction(() => document.querySelectorAll("#rows .mark").length === 2);
    assert.deepEqual(await marks(), ["Bu koda birden fazla rapor geldi", "Bu koda birden fazla rapor geldi"]);
    assert.deepEqual((await rows()).map((r) => [r[1], r[2], r[3], r[6]]), [
      ["Mehmet_K", code, "Temiz", "ayse"],
      ["Mehmet_K", code, "Hile", "ayse"],
    ]);
    await page.screenshot({ path: path.join(shots, "8-marked.png") });
    await page.click("#rows tr");
    await page.locator("#s-detail").waitFor();
    assert.equal(await page.locator("#d-mark").textContent(), "Bu koda birden fazla rapor geldi");
    assert.equal(await page.locator("#d-same").isHidden(), false);
    assert.equal(await page.locator("#d-same-list .card-report").count(), 2);
    await page.click("#back");
    await page.fill("#filter", "");
  });

  it("waits by polling when the event stream fails", async () => {
    const second = await context.newPage();
    second.setDefaultTimeout(waitMs);
    // A stream that fails at once, as behind a proxy that cannot pass it.
    await second.addInitScript(() => {
      window.EventSource = class {
        constructor() {
          setTimeout(() => this.onerror && this.onerror(new Event("error")), 0);
        }
        close() {}
      };
    });
    const { polls } = codePolls(second);
    await second.goto(origin + "/");
    await second.locator("#s-list").waitFor();
    await second.click("#issue-button");
    await second.locator("#w-state", { hasText: "bekleniyor" }).waitFor();
    assert.equal(await second.locator("#w-player").textContent(), "");
    const code = await second.locator("#w-code").textContent();
    await post({ name: "Poll_Oyuncu", code, verdict: "clean" });
    await second.locator("#w-reports .card-report").waitFor();
    await second.click("#w-reports .card-report");
    await second.locator("#s-detail").waitFor();
    assert.equal(await second.locator("#d-name").textContent(), "Poll_Oyuncu");
    assert.ok(polls.length >= 1, "the page asked for the code's state");
    await second.close();
  });

  it("shows an expired code as such and opens a linked report", async () => {
    const third = await context.newPage();
    third.setDefaultTimeout(waitMs);
    // The panel's answers for the code say it has expired (its lifetime is minutes; here it is over).
    await third.route(/\/staff\/codes$/, async (route) => {
      const res = await route.fetch();
      await route.fulfill({ response: res, json: { ...(await res.json()), state: "expired" } });
    });
    await third.goto(origin + "/");
    await third.locator("#s-list").waitFor();
    await third.click("#issue-button");
    await third.locator("#w-state", { hasText: "süresi doldu" }).waitFor();
    await third.screenshot({ path: path.join(shots, "9-code-expired.png") });

    await third.close();

    // A notification's link opens the report itself, in a new tab or in one already open.
    const id = await page.evaluate(async () => (await (await fetch("/staff/reports?q=zeynep")).json())[0].id);
    const linked = await context.newPage();
    linked.setDefaultTimeout(waitMs);
    await linked.goto(origin + "/#rapor-" + id);
    await linked.locator("#s-detail").waitFor();
    assert.equal(await linked.locator("#d-name").textContent(), "zeynep");
    await linked.click("#back");
    await linked.locator("#s-list").waitFor();
    await linked.evaluate((other) => (location.hash = "#rapor-" + other), id - 1);
    await linked.locator("#d-name", { hasText: "Ahmet_01" }).waitFor();
    await linked.close();
  });

  it("shows a forged first report beside the real one, with their senders and times", async () => {
    await page.locator("#s-list").waitFor();
    await page.click("#issue-button");
    await page.locator("#w-state", { hasText: "bekleniyor" }).waitFor();
    const code = await page.locator("#w-code").textContent();
    await postFrom("127.0.0.7", { name: "Sahte_Oyuncu", code, verdict: "clean" });
    await page.locator("#w-reports .card-report").waitFor();
    await postFrom("127.0.0.8", { name: "Gercek_Oyuncu", code, verdict: "cheat", findings: ["vape"] });
    await page.locator("#w-several").waitFor();
    await page.waitForFunction(() => document.querySelectorAll("#w-reports .card-report").length === 2);
    const cards = await page.locator("#w-reports .card-report").evaluateAll((cs) =>
      cs.map((c) => [c.querySelector(".badge").textContent, c.querySelector(".mono").textContent]),
    );
    assert.deepEqual(cards, [
      ["Temiz", "127.0.0.7"],
      ["Hile", "127.0.0.8"],
    ]);
    assert.equal(await page.locator("#w-several").textContent(), "Bu koda birden fazla rapor geldi");
    assert.equal(await page.locator("#w-state").textContent(), "2 rapor geldi");
    await page.screenshot({ path: path.join(shots, "11-two-reports.png"), fullPage: true });
    await page.click("#wait-back");
  });

  it("logs out", async () => {
    await page.click("#logout");
    await page.locator("#s-login").waitFor();
    assert.equal(await page.locator("#rows tr").count(), 0);
    const status = await page.evaluate(async () => (await fetch("/staff/reports")).status);
    assert.equal(status, 401);
    await page.reload();
    await page.locator("#s-login").waitFor();
    await page.screenshot({ path: path.join(shots, "10-logged-out.png") });
  });
});
