// The staff page: login, the list of reports (refreshed every few seconds), a report's detail.
// Everything that comes from a report is put into the page as text, never as markup.
"use strict";

const pollMs = 2000;
const historySuffix = " (geçmişte çalıştırılmış)";
const verdictText = { clean: "Temiz", suspicious: "Şüpheli", cheat: "Hile" };

const $ = (id) => document.getElementById(id);
let pollTimer = null;
let lastListText = "";
let seenIds = new Set();

function show(screen) {
  for (const id of ["s-login", "s-list", "s-detail"]) $(id).hidden = id !== screen;
}

function setStaff(name) {
  $("who").textContent = name || "";
  $("logout").hidden = !name;
}

function when(ms) {
  return new Date(ms).toLocaleString("tr-TR", { dateStyle: "short", timeStyle: "medium" });
}

function badge(el, verdict) {
  el.className = "badge " + (verdictText[verdict] ? verdict : "");
  el.textContent = verdictText[verdict] || verdict;
}

function cell(text, className) {
  const td = document.createElement("td");
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

async function api(path, options) {
  const res = await fetch(path, Object.assign({ credentials: "same-origin", cache: "no-store" }, options));
  if (res.status === 401 && path !== "/staff/login") {
    toLogin();
    throw new Error("oturum yok");
  }
  return res;
}

function toLogin() {
  cancelRefresh();
  setStaff("");
  lastListText = "";
  seenIds = new Set();
  $("rows").replaceChildren();
  show("s-login");
  $("login-name").focus();
}

function stopPolling() {
  if (pollTimer) clearTimeout(pollTimer);
  pollTimer = null;
}

function renderList(reports) {
  const rows = $("rows");
  const firstLoad = seenIds.size === 0;
  const fragment = document.createDocumentFragment();
  for (const r of reports) {
    const tr = document.createElement("tr");
    tr.dataset.id = String(r.id);
    if (!firstLoad && !seenIds.has(r.id)) tr.classList.add("fresh");
    tr.append(cell(when(r.received)), cell(r.name), cell(r.code, "mono"));
    const verdict = document.createElement("td");
    const span = document.createElement("span");
    badge(span, r.verdict);
    verdict.append(span);
    tr.append(verdict, cell(r.mc || "—"));
    tr.addEventListener("click", () => openDetail(r.id));
    fragment.append(tr);
  }
  for (const r of reports) seenIds.add(r.id);
  rows.replaceChildren(fragment);
  $("empty").hidden = reports.length > 0;
}

// Each refresh has a number; an answer that arrives after a newer refresh began is dropped, so a
// slow answer for an old filter never overwrites the list of the new one.
let refreshSeq = 0;

function cancelRefresh() {
  refreshSeq++;
  stopPolling();
}

async function refresh() {
  const seq = ++refreshSeq;
  stopPolling();
  const q = $("filter").value.trim();
  try {
    const res = await api("/staff/reports?q=" + encodeURIComponent(q));
    const text = res.ok ? await res.text() : null;
    if (seq !== refreshSeq) return;
    if (text !== null && text !== lastListText) {
      lastListText = text;
      renderList(JSON.parse(text));
    }
  } catch (e) {
    /* polling simply tries again */
  }
  if (seq !== refreshSeq || $("s-list").hidden) return;
  pollTimer = setTimeout(refresh, pollMs);
}

function toList() {
  show("s-list");
  refresh();
}

function fillItems(list, items, describe) {
  const el = $(list);
  el.replaceChildren();
  if (!items || items.length === 0) {
    const li = document.createElement("li");
    li.className = "none";
    li.textContent = "Yok";
    el.append(li);
    return;
  }
  for (const item of items) {
    const li = document.createElement("li");
    const text = document.createElement("span");
    text.className = "text";
    const d = describe ? describe(item) : { text: item };
    text.textContent = d.text;
    li.title = item; // the finding exactly as the program sent it
    li.append(text);
    if (d.tag) {
      const tag = document.createElement("span");
      tag.className = "tag " + d.kind;
      tag.textContent = d.tag;
      li.append(tag);
      li.classList.add(d.kind);
    }
    el.append(li);
  }
}

function describeFinding(f) {
  if (f.endsWith(historySuffix)) return { text: f.slice(0, -historySuffix.length), tag: "Geçmişte kullanılmış", kind: "past" };
  if (f.startsWith("~")) return { text: f.slice(1), tag: "Zayıf bulgu", kind: "soft" };
  return { text: f, tag: "Bulundu", kind: "live" };
}

async function openDetail(id) {
  try {
    const res = await api("/staff/reports/" + encodeURIComponent(id));
    if (!res.ok) return;
    const r = await res.json();
    cancelRefresh();
    $("d-name").textContent = r.name;
    badge($("d-verdict"), r.verdict);
    $("d-code").textContent = r.code;
    $("d-time").textContent = when(r.received);
    $("d-mc").textContent = r.mc || "—";
    $("d-version").textContent = "v" + r.version;
    $("d-remote").textContent = r.remote || "—";
    fillItems("d-findings", r.findings, describeFinding);
    fillItems("d-mods", r.mods);
    fillItems("d-notes", r.notes);
    show("s-detail");
  } catch (e) {
    /* a failed request leaves the page as it is */
  }
}

async function login(event) {
  event.preventDefault();
  const button = $("login-button");
  $("login-error").textContent = "";
  button.disabled = true;
  try {
    const res = await api("/staff/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name: $("login-name").value.trim(), password: $("login-password").value }),
    });
    if (res.ok) {
      const me = await res.json();
      $("login-password").value = "";
      setStaff(me.name);
      toList();
    } else if (res.status === 401) {
      $("login-error").textContent = "Kullanıcı adı veya şifre hatalı.";
    } else if (res.status === 429) {
      $("login-error").textContent = "Çok fazla hatalı deneme, biraz sonra tekrar dene.";
    } else {
      $("login-error").textContent = "Giriş yapılamadı, tekrar dene.";
    }
  } catch (e) {
    $("login-error").textContent = "Sunucuya ulaşılamadı.";
  }
  button.disabled = false;
}

async function logout() {
  try {
    await api("/staff/logout", { method: "POST" });
  } catch (e) {
    /* the session is gone either way */
  }
  toLogin();
}

async function start() {
  $("login-form").addEventListener("submit", login);
  $("logout").addEventListener("click", logout);
  $("back").addEventListener("click", toList);
  $("filter").addEventListener("input", refresh);
  try {
    const res = await api("/staff/me");
    if (res.ok) {
      setStaff((await res.json()).name);
      toList();
      return;
    }
  } catch (e) {
    return;
  }
  toLogin();
}

document.addEventListener("DOMContentLoaded", start);
