// Page flows in headless Chromium against the real Linux program (built for the local vendor
// stand-in on 127.0.0.1:47811). Each flow gets a fresh program and a fresh browser.
// Usage: node flows.mjs PROGRAM [flow-name-filter]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { Vendor, vendorPort } from './vendor.mjs';
import { startProgram } from './program.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const artifacts = path.join(here, 'artifacts');
const program = process.argv[2] && path.resolve(process.argv[2]);
const only = process.argv[3] || '';
if (!program || !fs.existsSync(program)) {
  console.error(`usage: node flows.mjs PROGRAM [filter]  (no program at '${program || ''}')`);
  process.exit(2);
}
fs.mkdirSync(artifacts, { recursive: true });

const browserPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browserArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

const TEXT = {
  startError: 'Başlatılamadı, tekrar dene.',
  updateParagraph: 'Bu Anti-Cheat programı eski. Kontrolü yapabilmek için yeni sürümü indirip onu açman gerekiyor.',
  sentParagraph: 'Sonuç sunucudaki yetkiliye iletildi. Oyuna geri dönebilirsin; yetkili seni serbest bırakacak.',
  failedParagraph: 'Sonuç sunucuya gönderilemedi. İnternetini kontrol et ve yetkiliye haber ver.',
};
const SCREENS = ['s-consent', 's-update', 's-scan', 's-done'];

// ---- small helpers ----------------------------------------------------------------------------

class Failure extends Error {}
function check(cond, what) {
  if (!cond) throw new Failure(what);
}
function eq(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected))
    throw new Failure(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}
async function until(fn, what, ms = 8000) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e.message;
    }
    if (Date.now() > deadline) throw new Failure(`timed out after ${ms} ms waiting for ${what} (last: ${last})`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function visibleScreens(page) {
  return page.evaluate((ids) => ids.filter((id) => {
    const el = document.getElementById(id);
    return el && !el.hidden && getComputedStyle(el).display !== 'none';
  }), SCREENS);
}
async function waitScreen(page, id, ms = 8000) {
  await until(async () => JSON.stringify(await visibleScreens(page)) === JSON.stringify([id]), `only #${id} visible`, ms);
}
const text = (page, sel) => page.locator(sel).evaluate((el) => el.textContent);
async function waitText(page, sel, expected, ms = 8000) {
  await until(async () => (await text(page, sel)) === expected, `${sel} to read ${JSON.stringify(expected)}`, ms);
}
async function shot(page, name) {
  // Let the logo and the bar's transition settle on a stable frame.
  await page.waitForFunction(() => document.querySelector('.top img').complete);
  await page.screenshot({ path: path.join(artifacts, `${name}.png`) });
}
async function fillConsent(page, name, code) {
  await page.fill('#name', name);
  await page.fill('#code', code);
  await page.check('#agree');
}
// The page's own view of an endpoint of the program.
// The query marks it, so that the flows' request counts leave it out.
const programJson = (page, route) =>
  page.evaluate((r) => fetch(r + '?probe=1', { cache: 'no-store' }).then((x) => x.json()), route);

// Collects the page's requests to the program by path.
function recordRequests(page) {
  const seen = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (u.searchParams.has('probe')) return;
    seen.push({ path: u.pathname, method: r.method(), body: r.postData(), headers: r.headers(), at: Date.now() });
  });
  return {
    all: seen,
    of: (p) => seen.filter((r) => r.path === p),
    count: (p) => seen.filter((r) => r.path === p).length,
  };
}

// Chromium does not report beacons as page requests, and the page cannot call out while it is
// being left; so the page notes each sendBeacon call (address, whether it carried data, whether
// the browser queued it) in its origin's localStorage, where the next page load finds it.
async function watchBeacons(page) {
  await page.addInitScript(() => {
    const send = navigator.sendBeacon.bind(navigator);
    navigator.sendBeacon = (url, data) => {
      const queued = send(url, data);
      const list = JSON.parse(localStorage.getItem('beacons') || '[]');
      list.push({ path: new URL(url, location.href).pathname, data: data === undefined ? null : String(data), queued });
      localStorage.setItem('beacons', JSON.stringify(list));
      return queued;
    };
  });
  return () => page.evaluate(() => JSON.parse(localStorage.getItem('beacons') || '[]'));
}

// ---- the flow runner --------------------------------------------------------------------------

const vendor = new Vendor();
const flows = [];
// script: how the vendor stand-in answers, set before the program starts (it asks at once).
function flow(name, script, fn) {
  flows.push({ name, script, fn });
}

async function runFlow({ name, script, fn }) {
  vendor.reset(script);
  await vendor.start();
  // The browser starts before the program, so that the program's census counts it as already running.
  const browser = await chromium.launch({ executablePath: browserPath, headless: true, args: browserArgs });
  let prog = null;
  let page = null;
  let crashedAt = 0;
  try {
    prog = await startProgram(program);
    const context = await browser.newContext({ viewport: { width: 620, height: 800 } });
    page = await context.newPage();
    page.setDefaultTimeout(10000);
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    page.on('crash', () => (crashedAt = Date.now()));
    await fn({ page, prog, browser, context });
    eq(pageErrors, [], 'script errors on the page');
    return null;
  } catch (e) {
    if (page && !page.isClosed()) await page.screenshot({ path: path.join(artifacts, `FAILED-${name}.png`) }).catch(() => {});
    // Any Velmora program that runs at the same time counts browsers started after it as its
    // own and kills them when it ends; say so rather than leave a puzzling timeout.
    if (crashedAt) e.message += ' (the page\'s renderer was killed during the flow)';
    return e;
  } finally {
    if (prog) await prog.stop();
    await browser.close().catch(() => {});
  }
}

// ---- flows ------------------------------------------------------------------------------------

flow('consent', {}, async ({ page, prog }) => {
  await page.goto(prog.origin + '/');
  await waitScreen(page, 's-consent');
  eq(await page.title(), 'Velmora Anti-Cheat', 'title');
  eq(await page.evaluate(() => [document.documentElement.lang, document.documentElement.getAttribute('translate'),
    document.characterSet, document.querySelector('meta[name=viewport]').content]),
  ['tr', 'no', 'UTF-8', 'width=device-width, initial-scale=1'], 'language, translate, charset, viewport');
  eq(await page.evaluate(() => document.activeElement.id), 'name', 'focused field at load');
  eq(await page.evaluate(() => {
    const n = document.getElementById('name'), c = document.getElementById('code');
    return [n.maxLength, n.getAttribute('autocomplete'), n.spellcheck, n.placeholder.startsWith('örn. ') && n.placeholder.length > 5,
      c.maxLength, c.inputMode, c.getAttribute('autocomplete'), c.placeholder];
  }), [16, 'off', false, true, 6, 'numeric', 'off', '______'], 'field attributes');
  eq(await text(page, '.top b'), 'Velmora', 'product name');
  eq(await text(page, '.pill'), 'Anti-Cheat', 'pill');
  // The footer shows the vendor's host, filled in when the program was built.
  eq(await page.evaluate(() => [...document.querySelectorAll('.foot span')].map((s) => s.textContent)), ['127.0.0.1', 'v2.1'], 'footer');
  const logo = await page.evaluate(() => {
    const img = document.querySelector('.top img');
    const r = img.getBoundingClientRect();
    return [img.complete && img.naturalWidth, img.naturalHeight, r.width, r.height, getComputedStyle(img).borderRadius];
  });
  eq(logo, [192, 192, 40, 40, '50%'], 'logo picture and its shape');
  eq(await text(page, '#s-consent h1'), 'Anti-Cheat kontrolü', 'heading');
  eq(await text(page, '#s-consent .lead'), 'Bir yetkili seni kontrol ediyor. Oyundaki adını ve ekranında yazan 6 haneli kodu gir, sonra bilgilendirmeyi onayla.', 'lead');
  eq(await page.evaluate(() => [...document.querySelectorAll('label.f')].map((l) => l.textContent)),
    ['Oyundaki adın', '6 haneli kod (oyunda ekranında yazıyor)'], 'field labels');
  eq(await page.evaluate(() => document.querySelector('.info').textContent.replace(/\s+/g, ' ').trim()),
    'Bu program Velmora Anti-Cheat kontrolüdür. Sadece Minecraft hilesi aramak için şunlara bakar: ' +
    'Açık olan programların isimleri Minecraft klasöründeki modlar ve hile dosyaları ' +
    'Son çalıştırılan ve silinen programların Windows kayıtları Otomatik tıklama (autoclicker) programları ' +
    'Belgelerine, fotoğraflarına, şifrelerine ve kişisel dosyalarına bakmaz. Ekran görüntüsü almaz. ' +
    'Bilgisayarına hiçbir şey kurmaz, değiştirmez veya silmez. Sadece bulduğu hile sonucunu sunucuya bildirir.', 'disclosure');
  eq(await text(page, '.agree span'), 'Bilgilendirmeyi okudum ve kontrolü başlatmayı kabul ediyorum.', 'consent text');
  eq(await text(page, '#start'), 'Kabul ediyorum, başlat', 'start button');
  eq(await text(page, '#err'), '', 'error line at load');
  eq(await text(page, '#step'), 'Başlatılıyor…', 'step line before the first status');
  check(!(await page.isChecked('#agree')), 'consent box unticked at load');
  check(await page.isDisabled('#start'), 'start button disabled at load');
  await shot(page, 'consent');

  // The start button rule.
  const cases = [
    ['Ab', '123456', true, false],
    ['Ali Veli', '123456', true, false],
    ['Abc', '12345', true, false],
    ['Abc', '123456', false, false],
    ['Ağa', '123456', true, false],
    ['Abc', '123456', true, true],
    ['   Abc  ', '123456', true, true],
    ['Oyuncu_1234567_x', '000000', true, true],
  ];
  for (const [name, code, ticked, enabled] of cases) {
    await page.fill('#name', name);
    await page.fill('#code', code);
    await page.setChecked('#agree', ticked);
    eq(!(await page.isDisabled('#start')), enabled, `button enabled for ${JSON.stringify([name, code, ticked])}`);
  }
  // Unticking turns it off again.
  await page.setChecked('#agree', false);
  check(await page.isDisabled('#start'), 'button disabled once the box is unticked again');

  // The code field: letters are dropped as they are typed or pasted; a seventh character does not fit.
  await page.fill('#code', '');
  await page.click('#code');
  await page.keyboard.type('1a2b-3 ');
  eq(await page.inputValue('#code'), '123', 'typed letters removed');
  await page.keyboard.insertText('x4y5');
  eq(await page.inputValue('#code'), '12345', 'pasted letters removed');
  await page.keyboard.type('67');
  eq(await page.inputValue('#code'), '123456', 'seventh character not entered');
  // A code pasted with spaces keeps all six digits.
  await page.fill('#code', '');
  await page.keyboard.insertText(' 98 76 54 ');
  eq(await page.inputValue('#code'), '987654', 'pasted code with spaces');
  await page.keyboard.insertText('3');
  eq(await page.inputValue('#code'), '987654', 'nothing pasted past six digits');

  // Context menu, developer tools, page source, saving and image dragging are refused; ordinary keys are not.
  const prevented = await page.evaluate(() => {
    const key = (init) => {
      const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      document.getElementById('code').dispatchEvent(e);
      return e.defaultPrevented;
    };
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menu);
    const drag = new DragEvent('dragstart', { bubbles: true, cancelable: true });
    document.querySelector('.top img').dispatchEvent(drag);
    return {
      menu: menu.defaultPrevented,
      drag: drag.defaultPrevented,
      f12: key({ key: 'F12' }),
      devtools: ['I', 'J', 'C'].map((k) => key({ key: k, ctrlKey: true, shiftKey: true })),
      source: key({ key: 'u', ctrlKey: true }),
      save: key({ key: 's', ctrlKey: true }),
      plain: key({ key: '7' }),
      copy: key({ key: 'c', ctrlKey: true }),
    };
  });
  eq(prevented, { menu: true, drag: true, f12: true, devtools: [true, true, true], source: true, save: true, plain: false, copy: false },
    'suppressed browser functions');
  // Text outside the fields and the disclosure cannot be selected.
  eq(await page.evaluate(() => [getComputedStyle(document.body).userSelect, getComputedStyle(document.querySelector('.info')).userSelect,
    getComputedStyle(document.getElementById('name')).userSelect]), ['none', 'text', 'text'], 'selectable areas');
  // Leaving the page sends the farewell beacon; with no later request the program ends itself.
  const closed = Date.now();
  await page.close();
  const exit = await prog.waitExit(8000);
  const after = Date.now() - closed;
  eq(exit.code, 0, 'program ended after the page was closed');
  // The program waits 3 s after "/bye" for the page to call in again.
  check(after >= 2500, `program ended ${after} ms after the page closed`);
});


// Another site on the player's PC (here another loopback port) that points an image, a no-cors
// fetch and a frame at "/quit": the program refuses all three and keeps running, while the
// page's own "/quit" still ends it.
flow('cross-site-quit', {}, async ({ page, prog }) => {
  const target = `${prog.origin}/quit`;
  const site = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>other site</title>
<img id="img" src="${target}" onerror="window.img = 'error'" onload="window.img = 'load'">
<iframe src="${target}?frame"></iframe>
<script>fetch('${target}?fetch', { mode: 'no-cors' }).then(() => (window.fetched = 'done'), () => (window.fetched = 'failed'));</script>`);
  });
  await new Promise((r) => site.listen(0, '127.0.0.1', r));
  try {
    // Chromium reports no response for an image it blocks as not an image, so requests are counted
    // as sent and the answers of the other two are read.
    const sent = [];
    const answers = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/quit') sent.push(r.resourceType());
    });
    page.on('response', (r) => {
      if (new URL(r.url()).pathname === '/quit') answers.push([r.request().resourceType(), r.status()]);
    });
    await page.goto(`http://127.0.0.1:${site.address().port}/`);
    await until(() => page.evaluate(() => window.img && window.fetched), 'the image and the fetch to finish');
    await until(() => answers.length === 2, 'the answers to the frame and the fetch');
    eq(sent.sort(), ['document', 'fetch', 'image'], 'requests of the other site to "/quit"');
    eq(answers.sort(), [['document', 403], ['fetch', 403]], 'answers to the other site');
    eq(await page.evaluate(() => window.img), 'error', 'the image was refused');
    // Longer than the quit delay: a "/quit" that got through would have ended the program by now.
    await pause(1500);
    check(prog.running(), 'the program still runs after the other site\'s "/quit"');
    const ping = await fetch(`${prog.origin}/ping`);
    eq([ping.status, await ping.text()], [200, 'ok'], '/ping from a client without the header');
  } finally {
    site.close();
  }
  // The page's own "/quit" (same-origin) is still obeyed.
  await page.goto(prog.origin + '/');
  await waitScreen(page, 's-consent');
  eq(await page.evaluate(() => fetch('/quit', { method: 'POST' }).then((r) => r.text())), 'bye', 'the page\'s own "/quit"');
  eq((await prog.waitExit(5000)).code, 0, 'program ended by its own page');
});

flow('real-run', { report: { hold: true } }, async ({ page, prog }) => {
  const req = recordRequests(page);
  // Notes, in the page's own clock, when the page closes its window.
  await page.addInitScript(() => {
    const close = window.close.bind(window);
    window.close = () => {
      window.closedAt = performance.now();
      close();
    };
  });
  await page.goto(prog.origin + '/');
  // The program asks the vendor at start; with an accepted version the page's chain ends.
  await until(() => vendor.versionQueries.length === 1, 'the version query at the vendor');
  eq(vendor.versionQueries[0].query, '2.1', 'version in the query');
  await until(async () => (await programJson(page, '/version')).checked, 'checked version');

  await fillConsent(page, '  Tarsk_01   ', '135790');
  check(!(await page.isDisabled('#start')), 'button enabled');
  await page.click('#start');
  await waitScreen(page, 's-scan');
  const start = req.of('/start');
  eq(start.length, 1, 'one /start');
  eq([start[0].method, start[0].headers['content-type'], JSON.parse(start[0].body)],
    ['POST', 'application/json', { name: 'Tarsk_01', code: '135790' }], '/start request with trimmed values');
  eq(await text(page, '#s-scan h1'), 'Kontrol ediliyor…', 'scan heading');
  eq(await text(page, '#s-scan .lead'), 'Pencereyi kapatma ve oyundan çıkma. Birkaç saniye sürer.', 'scan lead');

  // The report is held at the vendor: the page shows the program's last step and 92 %.
  await until(() => vendor.reports.length === 1, 'the report at the vendor');
  eq([vendor.reports[0].json?.name, vendor.reports[0].json?.code], ['Tarsk_01', '135790'], 'name and code in the report');
  await waitText(page, '#step', 'Sonuç hazırlanıyor…');
  await until(() => page.evaluate(() => {
    const bar = document.getElementById('bar');
    return bar.style.width === '92%' && Math.abs(bar.getBoundingClientRect().width / bar.parentElement.clientWidth - 0.92) < 0.01;
  }), 'the bar at 92 %');
  // Polls come one after the other, 500 ms after each has finished.
  await until(() => req.count('/status') >= 3, 'three polls');
  const polls = req.of('/status').map((r) => r.at);
  check(polls.slice(1).every((t, i) => t - polls[i] >= 450), `polls at least 500 ms apart: ${polls.map((t) => t - polls[0])}`);
  await shot(page, 'scan');

  vendor.release();
  await waitScreen(page, 's-done');
  const s = await programJson(page, '/status');
  eq([s.state, s.sent], ['done', true], 'program status');
  eq(await text(page, '#done-icon'), '✓', 'success icon');
  eq(await text(page, '#done-title'), 'Kontrol tamamlandı', 'success heading');
  eq(await text(page, '#done-text'), TEXT.sentParagraph, 'success paragraph');
  const expectedExtra = s.mc ? `Minecraft: ${s.mc}` + (s.mods ? ` • ${s.mods} mod` : '') : '';
  eq(await text(page, '#done-extra'), expectedExtra, 'game line from the program');

  // "Kapat": POST /quit, the window closes 150 ms after it finished, and the program ends itself.
  await page.click('#s-done .close');
  const gap = await until(() => page.evaluate(() => {
    const quit = performance.getEntriesByType('resource').find((e) => new URL(e.name).pathname === '/quit');
    return window.closedAt !== undefined && quit ? window.closedAt - quit.responseEnd : 0;
  }), 'window.close after /quit');
  eq(req.of('/quit').map((r) => r.method), ['POST'], '/quit request');
  check(gap >= 145 && gap < 1000, `window closed ${gap.toFixed(0)} ms after /quit finished`);
  const exit = await prog.waitExit(5000);
  eq(exit.code, 0, 'program exit code');
  // No browser was found on PATH, so the program fell back to the (recording) opener for its page.
  eq(prog.opened(), [prog.origin + '/'], 'addresses handed to xdg-open');
});

flow('start-refused-then-vendor-down', {}, async ({ page, prog }) => {
  await vendor.stop();
  const req = recordRequests(page);
  await page.goto(prog.origin + '/');
  // Without a vendor the program's check fails at once and counts as done: the chain stops.
  await until(async () => (await programJson(page, '/version')).checked, 'checked version');
  await fillConsent(page, 'Kaya_77', '246801');

  // Refused input, and a program that had no thread for the run ("busy"): the same error line.
  for (const [status, body] of [[400, 'bad\n'], [503, 'busy\n']]) {
    await page.route('**/start', (route) => route.fulfill({ status, contentType: 'text/plain; charset=utf-8', body }));
    await page.evaluate(() => { document.getElementById('err').textContent = ''; });
    await page.click('#start');
    await waitText(page, '#err', TEXT.startError);
    check(!(await page.isDisabled('#start')), `button enabled again after ${status}`);
    eq(await visibleScreens(page), ['s-consent'], `still the consent screen after ${status}`);
    await page.unroute('**/start');
  }

  // A request that fails outright reads the same; the line is cleared when the button is pressed.
  await page.unroute('**/start');
  let releaseAbort;
  const aborting = new Promise((r) => (releaseAbort = r));
  await page.route('**/start', async (route) => {
    await aborting;
    await route.abort();
  });
  await page.click('#start');
  await waitText(page, '#err', '');
  check(await page.isDisabled('#start'), 'button disabled while /start is under way');
  releaseAbort();
  await waitText(page, '#err', TEXT.startError);
  check(!(await page.isDisabled('#start')), 'button enabled again after a failed request');
  await shot(page, 'consent-start-error');

  // The real /start: the run cannot reach the vendor.
  await page.unroute('**/start');
  await page.click('#start');
  await waitScreen(page, 's-done', 30000);
  eq(req.count('/start'), 4, 'four presses, four /start requests');
  const s = await programJson(page, '/status');
  check(s.sent === false && s.outdated === false && s.err.startsWith('baglanti: '), `program status ${JSON.stringify(s)}`);
  eq(await text(page, '#done-icon'), '!', 'failure icon');
  eq(await text(page, '#done-title'), 'Gönderilemedi', 'failure heading');
  eq(await text(page, '#done-text'), TEXT.failedParagraph, 'failure paragraph');
  eq(await text(page, '#done-extra'), 'Hata: ' + s.err, 'error line');
  eq(await page.locator('#done-extra').evaluate((el) => getComputedStyle(el).color), 'rgb(255, 143, 163)', 'error colour');
  await shot(page, 'done-failure');
  check(prog.running(), 'program still running');
});

flow('scripted-results', {}, async ({ page, prog }) => {
  const req = recordRequests(page);
  const beacons = await watchBeacons(page);
  // Status answers that the flow scripts; each poll takes the next one, the last repeats.
  let answers = [];
  await page.route('**/status', (route) => {
    const next = answers.length > 1 ? answers.shift() : answers[0];
    route.fulfill({ status: 200, body: JSON.stringify(next) + '\n' });
  });
  const base = { err: '', mc: '', mods: 0, outdated: false, progress: 0, sent: true, state: 'idle', step: '', verdict: '' };
  const run = async (list) => {
    answers = list.map((a) => ({ ...base, ...a }));
    await page.goto(prog.origin + '/');
    await fillConsent(page, 'Deniz_42', '777777');
    await page.click('#start');
  };

  // Server texts are shown as text, never as markup.
  await run([
    { state: 'scanning', progress: 45, step: '<b>Oyun</b> & <img src=x onerror=alert(1)> inceleniyor…' },
    { state: 'done', progress: 100, mc: 'Vanilla', mods: 0, verdict: 'clean' },
  ]);
  await waitScreen(page, 's-done');
  eq(await text(page, '#step'), '<b>Oyun</b> & <img src=x onerror=alert(1)> inceleniyor…', 'step shown as text');
  eq(await page.evaluate(() => document.querySelectorAll('#step *, #done-extra *').length), 0, 'no markup from server texts');
  eq(await text(page, '#done-extra'), 'Minecraft: Vanilla', 'game line without a mod count');
  eq(await page.evaluate(() => document.getElementById('bar').style.width), '100%', 'bar full');
  // The verdict is never shown.
  check(!(await page.evaluate(() => document.body.innerText.includes('clean'))), 'verdict not shown');

  await run([{ state: 'done', progress: 100, mc: 'Vanilla', mods: 12, verdict: 'cheat' }]);
  await waitScreen(page, 's-done');
  eq(await text(page, '#done-extra'), 'Minecraft: Vanilla • 12 mod', 'game line with the mod count');
  eq(await text(page, '#done-title'), 'Kontrol tamamlandı', 'success heading');
  eq(await page.locator('#done-extra').evaluate((el) => getComputedStyle(el).color), 'rgb(141, 151, 173)', 'muted colour');
  await shot(page, 'done-success');

  await run([{ state: 'done', progress: 100, sent: false, err: 'baglanti: <i>Connection refused</i>', mc: 'Vanilla' }]);
  await waitScreen(page, 's-done');
  eq(await text(page, '#done-title'), 'Gönderilemedi', 'failure heading');
  eq(await text(page, '#done-extra'), 'Hata: baglanti: <i>Connection refused</i>', 'error line as text');

  // A run that ended outdated and unsent offers the download instead of the error, here from the
  // real program: the vendor refuses the report with 426.
  await page.unroute('**/status');
  await until(async () => (await programJson(page, '/status')).state === 'done', 'the real runs to end', 30000);
  const reportsBefore = vendor.reports.length;
  vendor.script.report = { status: 426, body: 'eski', hold: false };
  await page.goto(prog.origin + '/');
  await fillConsent(page, 'Deniz_42', '777777');
  await page.click('#start');
  await waitScreen(page, 's-update', 30000);
  const s = await programJson(page, '/status');
  eq([s.state, s.sent, s.outdated], ['done', false, true], 'program status after a 426 report');
  eq(await text(page, '#upd-text'), TEXT.updateParagraph, 'built-in update paragraph');
  eq(vendor.reports.length, reportsBefore + 1, 'one more report');
  // Reloads sent "/bye" each time, and each reloaded page called in again in time.
  eq(await beacons(), [1, 2, 3].map(() => ({ path: '/bye', data: null, queued: true })), 'a /bye beacon without a body at each page change');
  check(req.count('/start') === 4 && prog.running(), 'program alive after the reloads');
});

const message = 'Yeni sürüm çıktı — 9.0 sürümünü indirip aç. <b>Hemen</b>';
const download = `http://127.0.0.1:${vendorPort}/tarsk/indir`;
flow('outdated-at-load', { version: { body: { Min: '9.0', Latest: '9.0', URL: download, Message: message } } }, async ({ page, prog }) => {
  const req = recordRequests(page);
  await page.goto(prog.origin + '/');
  await waitScreen(page, 's-update');
  eq(await text(page, '#s-update h1'), 'Lütfen programı güncelle', 'update heading');
  eq(await text(page, '#s-update .icon'), '↻', 'update icon');
  eq(await text(page, '#upd-text'), message, 'server message in place of the paragraph');
  eq(await page.evaluate(() => [...document.querySelectorAll('#s-update button')].map((b) => b.textContent)),
    ['Yeni sürümü indir', 'Kapat'], 'update buttons');
  // The chain stopped at the answer that said outdated.
  const asked = req.count('/version');
  await shot(page, 'update');
  await pause(900);
  eq(req.count('/version'), asked, 'no more /version after outdated');
  // Keep-alive calls go on on every screen.
  await until(() => req.count('/ping') >= 1, 'a keep-alive /ping', 4000);

  await page.click('#download');
  await until(() => req.count('/update') === 1, '/update');
  eq(req.of('/update')[0].method, 'POST', '/update method');
  const exit = await prog.waitExit(5000);
  eq(exit.code, 0, 'program ended after /update');
  eq(prog.opened(), [prog.origin + '/', download], 'the program opened the download address');
});

// The real program: the vendor answers after 2.5 s, so the page asks a few times until "checked".
flow('version-chain', { version: { delayMs: 2500 } }, async ({ page, prog }) => {
  const req = recordRequests(page);
  const loads = [];
  page.on('framenavigated', (f) => f === page.mainFrame() && loads.push(Date.now()));
  await page.goto(prog.origin + '/');
  await until(() => vendor.versionQueries.length === 1, 'the vendor query');
  await until(async () => (await programJson(page, '/version')).checked, 'checked version', 5000);
  await pause(900);
  const asked = req.count('/version');
  check(asked >= 2 && asked <= 8, `the page asked ${asked} times while the vendor was silent`);
  await pause(900);
  eq(req.count('/version'), asked, 'no more /version once checked');
  const times = req.of('/version').map((r) => r.at);
  check(times.slice(1).every((t, i) => t - times[i] >= 380), `requests 400 ms apart: ${times.map((t) => t - times[0])}`);

  // Scripted answers: never checked → 21 requests and no more.
  const scripted = async (handler) => {
    await page.unroute('**/version');
    let n = 0;
    await page.route('**/version', (route) => handler(route, ++n));
    const before = req.count('/version');
    await page.reload();
    return () => req.count('/version') - before;
  };
  const answer = (route, v) => route.fulfill({ status: 200, body: JSON.stringify({ checked: false, current: '2.1', latest: '', message: '', outdated: false, url: '', ...v }) + '\n' });
  let count = await scripted((route) => answer(route, {}));
  await until(() => count() === 21, '21 requests', 15000);
  await pause(1200);
  eq(count(), 21, 'the chain stops after 21 requests');
  eq(await visibleScreens(page), ['s-consent'], 'consent stays usable');

  count = await scripted((route, n) => answer(route, { checked: n >= 3 }));
  await until(() => count() === 3, 'three requests', 5000);
  await pause(1000);
  eq(count(), 3, 'the chain stops once checked');

  count = await scripted((route, n) => (n === 2 ? route.abort() : answer(route, {})));
  await until(() => count() === 2, 'two requests', 5000);
  await pause(1000);
  eq(count(), 2, 'the chain stops at the first failed request');

  // "/start" refused with 426: the check runs again and the update screen follows its first
  // answer, with the built-in paragraph since that answer has no message.
  let releaseVersion;
  const held = new Promise((r) => (releaseVersion = r));
  count = await scripted(async (route, n) => {
    if (n >= 2) await held;
    await answer(route, { checked: true });
  });
  await until(() => count() === 1, 'first check');
  await page.route('**/start', (route) => route.fulfill({ status: 426, contentType: 'text/plain; charset=utf-8', body: 'guncelle\n' }));
  await fillConsent(page, 'Ela_3', '112233');
  await page.click('#start');
  await until(() => count() === 2, 'the check after 426');
  eq(await visibleScreens(page), ['s-consent'], 'consent while the check is under way');
  check(await page.isDisabled('#start'), 'button disabled after 426');
  releaseVersion();
  await waitScreen(page, 's-update');
  eq(await text(page, '#upd-text'), TEXT.updateParagraph, 'built-in paragraph after 426');
  eq(await text(page, '#err'), '', 'no start error after 426');
  await pause(800);
  eq(count(), 2, 'no further check after the checked answer');
  // The keep-alive calls come every 2 s, whatever the page shows.
  const pings = req.of('/ping').map((r) => r.at);
  const gaps = pings.slice(1).map((t, i) => [t - pings[i], loads.some((l) => l > pings[i] && l < t)])
    .filter(([, reloaded]) => !reloaded).map(([g]) => g);
  check(gaps.length >= 3 && gaps.every((g) => g >= 1850 && g <= 2300), `pings 2 s apart within one page: ${gaps}`);
});

// The version check is still asking when the scan starts: its later answer "outdated" switches the
// scan screen to the update screen, and the poll, which goes on, may still show the result.
flow('outdated-during-scan', {}, async ({ page, prog }) => {
  let releaseVersion;
  const held = new Promise((r) => (releaseVersion = r));
  let asked = 0;
  await page.route('**/version', async (route) => {
    const n = ++asked;
    if (n >= 2) await held;
    const outdated = n >= 2;
    route.fulfill({ status: 200, body: JSON.stringify({ checked: outdated, current: '2.1', latest: outdated ? '9.0' : '',
      message: outdated ? message : '', outdated, url: outdated ? download : '' }) + '\n' });
  });
  const scanning = { err: '', mc: '', mods: 0, outdated: false, progress: 45, sent: true, state: 'scanning', step: 'Taranıyor…', verdict: '' };
  let statusAnswer = scanning;
  await page.route('**/status', (route) => route.fulfill({ status: 200, body: JSON.stringify(statusAnswer) + '\n' }));
  await page.route('**/start', (route) => route.fulfill({ status: 200, contentType: 'text/plain; charset=utf-8', body: 'ok' }));
  await page.goto(prog.origin + '/');
  await until(() => asked === 2, 'the second version request under way');
  await fillConsent(page, 'Deniz_42', '777777');
  await page.click('#start');
  await waitScreen(page, 's-scan');
  await waitText(page, '#step', 'Taranıyor…');
  releaseVersion();
  await waitScreen(page, 's-update');
  eq(await text(page, '#upd-text'), message, 'server message on the update screen');
  statusAnswer = { ...scanning, state: 'done', progress: 100, mc: 'Vanilla' };
  await waitScreen(page, 's-done');
  eq(await text(page, '#done-extra'), 'Minecraft: Vanilla', 'the result that the poll found later');
});

// ---- main -------------------------------------------------------------------------------------

let failed = 0;
const chosen = flows.filter((f) => f.name.includes(only));
for (const f of chosen) {
  const t0 = Date.now();
  const error = await runFlow(f);
  const secs = ((Date.now() - t0) / 1000).toFixed(1);
  if (error) {
    failed++;
    console.log(`FAIL ${f.name} (${secs} s): ${error instanceof Failure ? error.message : error.stack}`);
  } else {
    console.log(`ok   ${f.name} (${secs} s)`);
  }
}
await vendor.stop();
console.log(`${chosen.length - failed} of ${chosen.length} page flows passed; screenshots in ${artifacts}`);
process.exit(failed || chosen.length === 0 ? 1 : 0);
