// A stand-in for the vendor's server, over plain HTTP on loopback: answers the version query and
// takes result reports, as each flow scripts it, and keeps every request it got.
import http from 'node:http';

export const vendorPort = 47811;

function defaults() {
  return {
    // GET /api/tarsk?v=…: the reply, and how long to wait before answering.
    version: { status: 200, body: { Min: '2.0', Latest: '2.1', URL: '', Message: '' }, delayMs: 0 },
    // POST /api/tarsk: the answer; with hold set, it waits until release() is called.
    report: { status: 200, body: 'ok', hold: false },
  };
}

export class Vendor {
  constructor() {
    this.server = null;
    this.reset();
  }

  reset(script = {}) {
    const d = defaults();
    this.script = { version: { ...d.version, ...script.version }, report: { ...d.report, ...script.report } };
    this.versionQueries = [];
    this.reports = [];
    this.held = [];
  }

  // Answers every report that is being held.
  release() {
    const held = this.held;
    this.held = [];
    for (const answer of held) answer();
  }

  async start() {
    if (this.server) return;
    this.server = http.createServer((req, res) => this.handle(req, res));
    this.sockets = new Set();
    this.server.on('connection', (s) => {
      this.sockets.add(s);
      s.on('close', () => this.sockets.delete(s));
    });
    await new Promise((resolve, reject) => {
      this.server.once('error', (e) =>
        reject(new Error(`vendor stand-in cannot listen on 127.0.0.1:${vendorPort}: ${e.message}`)));
      this.server.listen(vendorPort, '127.0.0.1', resolve);
    });
  }

  // Stops listening, so that the program's requests are refused.
  async stop() {
    if (!this.server) return;
    const server = this.server;
    this.server = null;
    this.release();
    for (const s of this.sockets) s.destroy();
    await new Promise((resolve) => server.close(resolve));
  }

  handle(req, res) {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const url = new URL(req.url, `http://127.0.0.1:${vendorPort}`);
      const body = Buffer.concat(chunks).toString('utf8');
      const send = (status, text) => {
        res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
        res.end(typeof text === 'string' ? text : JSON.stringify(text));
      };
      if (req.method === 'GET' && url.pathname === '/api/tarsk') {
        this.versionQueries.push({ query: url.searchParams.get('v'), at: Date.now() });
        const v = this.script.version;
        setTimeout(() => send(v.status, v.body), v.delayMs);
      } else if (req.method === 'POST' && url.pathname === '/api/tarsk') {
        let parsed = null;
        try {
          parsed = JSON.parse(body);
        } catch {
          // kept as null: the flow's check will say so
        }
        this.reports.push({ raw: body, json: parsed, contentType: req.headers['content-type'] });
        const r = this.script.report;
        const answer = () => send(r.status, r.body);
        if (r.hold) this.held.push(answer);
        else answer();
      } else {
        send(404, 'no such route');
      }
    });
  }
}
