// Starts the real program for one flow: a fresh temporary folder for every place that it reads
// or writes, a PATH that holds no browser and only a recording stand-in for xdg-open, and the
// port found from the program's own listening socket (it prints nothing when it starts).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The port of the TCP socket in LISTEN state that process pid holds, or 0.
export function listeningPort(pid) {
  const inodes = new Set();
  let fds = [];
  try {
    fds = fs.readdirSync(`/proc/${pid}/fd`);
  } catch {
    return 0;
  }
  for (const fd of fds) {
    try {
      const m = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (m) inodes.add(m[1]);
    } catch {
      // the descriptor closed meanwhile
    }
  }
  let table = '';
  try {
    table = fs.readFileSync(`/proc/${pid}/net/tcp`, 'utf8');
  } catch {
    return 0;
  }
  for (const line of table.split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length < 10 || f[3] !== '0A' || !inodes.has(f[9])) continue;
    const [addr, port] = f[1].split(':');
    if (addr === '0100007F') return parseInt(port, 16);
  }
  return 0;
}

export async function startProgram(bin) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-page-'));
  const sub = (name) => {
    const p = path.join(dir, name);
    fs.mkdirSync(p, { recursive: true });
    return p;
  };
  const binDir = sub('bin');
  const openLog = path.join(dir, 'xdg-open.log');
  // Records what the program asked to open, one line per call, and opens nothing.
  fs.writeFileSync(path.join(binDir, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openLog}'\n`, { mode: 0o755 });
  const home = sub('home');
  const env = {
    PATH: binDir,
    HOME: home,
    USERPROFILE: home,
    APPDATA: sub('appdata'),
    LOCALAPPDATA: sub('localappdata'),
    XDG_DATA_HOME: sub('share'),
    SystemRoot: sub('windows'),
    LANG: 'C.UTF-8',
  };
  const child = spawn(bin, [], { cwd: sub('work'), env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal }));
    child.once('error', (e) => resolve({ code: null, signal: null, error: e.message }));
  });
  let exit = null;
  exited.then((e) => (exit = e));

  const deadline = Date.now() + 10000;
  let port = 0;
  while (!port) {
    if (exit) throw new Error(`program ended at start (${JSON.stringify(exit)}): ${output}`);
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error('program did not open its loopback port within 10 s');
    }
    port = listeningPort(child.pid);
    if (!port) await new Promise((r) => setTimeout(r, 20));
  }

  return {
    pid: child.pid,
    port,
    origin: `http://127.0.0.1:${port}`,
    dir,
    running: () => exit === null,
    output: () => output,
    // Lines that the xdg-open stand-in recorded.
    opened: () => (fs.existsSync(openLog) ? fs.readFileSync(openLog, 'utf8').split('\n').filter(Boolean) : []),
    // Waits for the program to end by itself.
    async waitExit(ms) {
      const timer = new Promise((r) => setTimeout(r, ms, null));
      const e = await Promise.race([exited, timer]);
      if (!e) throw new Error(`program still running ${ms} ms later`);
      return e;
    },
    async stop() {
      if (exit === null) child.kill('SIGKILL');
      await exited;
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
