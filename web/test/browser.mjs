// What the page's two scripts share: the browser on PATH (or the one OVALITH_CHROMIUM names;
// never one of playwright's own downloads), the page served on 127.0.0.1, and that browser
// started headless with the flags this machine needs.

import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export function findChromium() {
  if (process.env.OVALITH_CHROMIUM) return process.env.OVALITH_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
}

export function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'scripts', 'web-serve.py'), folder], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    server.on('error', reject);
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', (text) => {
      const m = /open (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve({ server, url: m[1] });
    });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
}

// No GPU here: WebGL runs on SwiftShader, on the CPU. No network either: nothing in the
// background may try to reach one. The sandbox is left on unless we run as root.
const ARGS = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--ignore-gpu-blocklist',
];
function flags() {
  const args = [...ARGS];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function launch(executablePath, options = {}) {
  const args = flags();
  const { args: more = [], ...rest } = options;
  return chromium.launch({ executablePath, headless: true, args: [...args, ...more], ...rest });
}

// The same browser with an ordinary (not incognito) profile in the folder given.
export function launchWithProfile(executablePath, folder, options = {}) {
  return chromium.launchPersistentContext(folder, { executablePath, headless: true, args: flags(), ...options });
}
