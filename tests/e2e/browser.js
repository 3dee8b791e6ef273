// Opens a page in headless Chromium, driven over WebDriver by chromedriver,
// runs a command, then reloads the page in the same tab. Writes, as JSON, the
// text and whether it is shown of every element with an id, at each load.
// Usage: node browser.js URL COMMAND [ARGUMENT...]
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const [url, ...command] = process.argv.slice(2);

const freePort = () =>
  new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'chromium-'));
  const port = await freePort();
  const driver = spawn('chromedriver', [`--port=${port}`], { stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const answer = await fetch(base + where, {
      method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const json = await answer.json();
    if (!answer.ok) throw new Error(`${method} ${where}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  try {
    for (let tries = 0; ; ++tries) {
      try {
        if ((await call('GET', '/status')).ready) break;
      } catch (error) {
        if (tries > 300) throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const session = (await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'goog:chromeOptions': {
        binary: '/usr/bin/chromium',
        // Root, which the test machine may run as, gets no sandbox.
        args: ['--headless=new', '--no-sandbox', '--disable-gpu', `--user-data-dir=${profile}`],
      } } },
    })).sessionId;
    const elements = () => call('POST', `/session/${session}/execute/sync`, {
      script: `const shown = {};
        for (const e of document.querySelectorAll('[id]'))
          shown[e.id] = { text: e.textContent, shown: !e.closest('[hidden]'), elements: e.querySelectorAll('*').length };
        return shown;`,
      args: [],
    });
    try {
      await call('POST', `/session/${session}/url`, { url });
      const first = await elements();
      execFileSync(command[0], command.slice(1), { stdio: 'ignore' });
      await call('POST', `/session/${session}/refresh`, {});
      const reloaded = await elements();
      process.stdout.write(JSON.stringify({ first, reloaded }));
    } finally {
      await call('DELETE', `/session/${session}`);
    }
  } finally {
    driver.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exit(1);
});
