// End to end: a staff member issues a code on the staff page; the real Linux program, built against
// this panel (VELMORA_SHOP_ORIGIN http://127.0.0.1:PORT and the token below), scans a fixture PC with
// that code and reports; the report must arrive in the panel's database and on the staff page that
// waits for the code, exactly as the program describes it.
//
//   VELMORA_TARSK_BIN   the program (built e.g. with the linux-e2e preset)
//   VELMORA_PANEL_BIN   velmora-panel
//   VELMORA_E2E_PORT    the port of the program's shop origin (default 47811)
//   VELMORA_E2E_TOKEN   the program's client token (default e2e-test-token)
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { chromiumBin, chromiumFlags } from "./staff_page.mjs";

// setpriv's arguments that start bin with args and end it with this test process (a parent-death
// signal), also when the test is killed before its own cleanup runs.
const orphanless = (bin, args) => ["--pdeathsig", "KILL", "--", bin, ...args];

const here = path.dirname(fileURLToPath(import.meta.url));
const programBin = process.env.VELMORA_TARSK_BIN;
const panelBin = process.env.VELMORA_PANEL_BIN;
const port = process.env.VELMORA_E2E_PORT || "47811";
const token = process.env.VELMORA_E2E_TOKEN || "e2e-test-token";
const shots = path.join(here, "screenshots");
const password = "e2e-parola-123";
const player = { name: "E2E_Oyuncu", code: "" }; // the code comes from the staff page

let state, panel, program, programExit, macroTool, staffContext, staffPage;
const panelOrigin = `http://127.0.0.1:${port}`;

// Waits for a condition by asking again until it holds or the limit passes.
async function until(what, limitMs, probe) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function getJson(url, options) {
  const res = await fetch(url, options);
  return { status: res.status, body: await res.json().catch(() => null) };
}

before(async () => {
  assert.ok(programBin && panelBin, "VELMORA_TARSK_BIN and VELMORA_PANEL_BIN name the two programs");
  state = mkdtempSync(path.join(tmpdir(), "velmora-e2e-"));
  mkdirSync(shots, { recursive: true });

  const conf = path.join(state, "panel.conf");
  writeFileSync(
    conf,
    [`listen = 127.0.0.1:${port}`, `database = ${state}/reports.db`, `token = ${token}`, "min_version = 2.1",
     "latest_version = 2.1", ""].join("\n"),
  );
  const added = spawnSync(panelBin, ["--config", conf, "add-staff", "ayse"], { input: `${password}\n${password}\n` });
  assert.equal(added.status, 0, String(added.stderr));
  panel = spawn("setpriv", orphanless(panelBin, ["--config", conf]), { stdio: ["ignore", "pipe", "inherit"] });
  await until("the panel", 10000, async () => (await fetch(panelOrigin + "/api/tarsk").catch(() => null))?.ok);

  // The staff page's browser starts before the program, which ends the browsers that start after it.
  staffContext = await chromium.launchPersistentContext(path.join(state, "staff-profile"), {
    executablePath: chromiumBin,
    headless: true,
    viewport: { width: 1100, height: 900 },
    args: chromiumFlags,
  });
  staffPage = staffContext.pages()[0] || (await staffContext.newPage());
  staffPage.setDefaultTimeout(15000);
  await staffPage.goto(panelOrigin + "/");
  await staffPage.fill("#login-name", "ayse");
  await staffPage.fill("#login-password", password);
  await staffPage.click("#login-button");
  await staffPage.locator("#s-list").waitFor();
  await staffPage.fill("#issue-player", player.name);
  await staffPage.click("#issue-button");
  await staffPage.locator("#w-state", { hasText: "bekleniyor" }).waitFor();
  player.code = await staffPage.locator("#w-code").textContent();
  assert.match(player.code, /^\d{6}$/);

  // The program opens its page with "chromium" from PATH: this one notes its arguments and runs
  // Debian's Chromium headless.
  const bin = path.join(state, "bin");
  mkdirSync(bin);
  writeFileSync(
    path.join(bin, "chromium"),
    `#!/bin/sh\nprintf '%s\\n' "$@" > "${state}/window-args"\nexec "${chromiumBin}" ${chromiumFlags.join(" ")} "$@"\n`,
  );
  chmodSync(path.join(bin, "chromium"), 0o755);
  // The fixture PC: a macro tool among the running processes (a copy of sleep under its name), a
  // cheat mod in the game folder and a cheat client's download among the user's files.
  const macro = path.join(state, "tools", "AutoHotkey");
  mkdirSync(path.dirname(macro), { recursive: true });
  copyFileSync("/bin/sleep", macro);
  chmodSync(macro, 0o755);
  macroTool = spawn(macro, ["600"], { stdio: "ignore" });
  const home = path.join(state, "home");
  mkdirSync(path.join(home, ".minecraft", "mods"), { recursive: true });
  writeFileSync(path.join(home, ".minecraft", "mods", "meteor-client-0.5.4.jar"), "");
  mkdirSync(path.join(home, "Downloads"), { recursive: true });
  writeFileSync(path.join(home, "Downloads", "Wurst-Client-7.35.zip"), "");
  // The user's folders follow from HOME alone.
  const env = { ...process.env, PATH: `${bin}:${process.env.PATH}`, HOME: home };
  delete env.XDG_CONFIG_HOME;
  delete env.XDG_DATA_HOME;
  program = spawn(programBin, [], { stdio: "inherit", cwd: state, env });
  programExit = new Promise((resolve) => program.on("exit", resolve));
});

after(async () => {
  if (program && program.exitCode === null) program.kill("SIGKILL");
  if (macroTool && macroTool.exitCode === null) macroTool.kill("SIGKILL");
  if (staffContext) await staffContext.close();
  if (panel) panel.kill("SIGTERM");
  if (state) rmSync(state, { recursive: true, force: true });
});

describe("the program reports to the panel", () => {
  let app, status;

  it("opens its page and passes the version check", async () => {
    const args = await until("the app window", 20000, () =>
      existsSync(`${state}/window-args`) && readFileSync(`${state}/window-args`, "utf8"),
    );
    const appArg = args.split("\n").find((a) => a.startsWith("--app="));
    assert.ok(appArg, args);
    app = new URL(appArg.slice("--app=".length)).origin;
    const version = await until("the version check", 10000, async () => {
      const v = await getJson(app + "/version");
      return v.body?.checked && v.body;
    });
    assert.equal(version.outdated, false);
    assert.equal(version.latest, "2.1");
  });

  it("scans with the code from the staff page and sends its report", async () => {
    const start = await fetch(app + "/start", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(player),
    });
    assert.equal(start.status, 200);
    status = await until("the end of the scan", 120000, async () => {
      const s = await getJson(app + "/status");
      return s.body?.state === "done" && s.body;
    });
    assert.equal(status.err, "");
    assert.equal(status.sent, true);
    await fetch(app + "/quit", { method: "POST" });
    await programExit;
  });

  it("the report is in the database and on the waiting staff page as sent", async () => {
    const login = await fetch(panelOrigin + "/staff/login", {
      method: "POST",
      body: JSON.stringify({ name: "ayse", password }),
    });
    assert.equal(login.status, 200);
    const cookie = login.headers.get("set-cookie").split(";")[0];
    const list = await getJson(panelOrigin + "/staff/reports?q=" + player.code, { headers: { Cookie: cookie } });
    assert.equal(list.body.length, 1);
    const detail = (await getJson(panelOrigin + "/staff/reports/" + list.body[0].id, { headers: { Cookie: cookie } })).body;
    assert.equal(detail.name, player.name);
    assert.equal(detail.code, player.code);
    assert.equal(detail.mark, "");
    assert.equal(detail.issuer, "ayse");
    assert.equal(detail.verdict, status.verdict);
    assert.equal(detail.mc, status.mc);
    assert.equal(detail.os, "linux");  // the Linux program names its system
    assert.equal(detail.mods === null ? 0 : detail.mods.length, status.mods);
    assert.equal(detail.version, "2.1");
    assert.equal(detail.remote, "127.0.0.1");
    for (const f of ["meteor", "wurst (geçmişte çalıştırılmış)", "~autohotkey"]) assert.ok(detail.findings.includes(f), f);
    assert.equal(detail.verdict, "cheat");

    // The staff page that was waiting on the code shows the report as it arrived; it opens from there.
    const page = staffPage;
    await page.locator("#w-reports .card-report").waitFor();
    assert.equal(await page.locator("#w-several").isHidden(), true);
    await page.click("#w-reports .card-report");
    await page.locator("#s-detail").waitFor();
    assert.equal(await page.locator("#d-name").textContent(), player.name);
    assert.equal(await page.locator("#d-code").textContent(), player.code);
    assert.equal(await page.locator("#d-os").textContent(), "Linux");
    assert.equal(await page.locator("#d-issuer").textContent(), "ayse");
    assert.equal(await page.locator("#d-mark").isHidden(), true);
    const shown = await page.locator("#d-findings .text").allTextContents();
    const expected = detail.findings.map((f) =>
      f.endsWith(" (geçmişte çalıştırılmış)") ? f.slice(0, -" (geçmişte çalıştırılmış)".length) : f.replace(/^~/, ""),
    );
    assert.deepEqual(shown, expected);
    const tags = await page.locator("#d-findings .tag").allTextContents();
    assert.ok(tags.includes("Geçmişte kullanılmış") && tags.includes("Zayıf bulgu") && tags.includes("Bulundu"));
    await page.screenshot({ path: path.join(shots, "e2e-detail.png"), fullPage: true });
  });
});
