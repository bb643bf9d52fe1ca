// The score service for the browser's tests, as scripts/server.sh runs it but in a scratch
// folder of its own: Redis with the shipped configuration on a free loopback port, then
// ovalith-server on another, its board the deployment's. Both are stopped by stop(), and by
// the kernel's SIGKILL when this node process goes before that (they are killed on its exit).

import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function until(test, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await test()) return;
    await sleep(50);
  }
  throw new Error(`${what} within ${ms} ms`);
}

const children = new Set();
process.on('exit', () => {
  for (const child of children) child.kill('SIGKILL');
});

function start(command, args, log) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.add(child);
  child.output = '';
  const keep = (text) => {
    child.output += text;
    if (log) process.stdout.write(text.replace(/^/gm, `  ${path.basename(command)}: `));
  };
  child.stdout.setEncoding('utf8').on('data', keep);
  child.stderr.setEncoding('utf8').on('data', keep);
  child.on('exit', () => children.delete(child));
  return child;
}

function stopChild(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const hard = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => {
      clearTimeout(hard);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// The board the service keeps: the deployment's leaderboard.
export function boardName() {
  return JSON.parse(readFileSync(path.join(root, 'data', 'deployment.json'), 'utf8')).leaderboard_top_players;
}

// Starts Redis and the service from the native build in `build`; gives { url, board, stop }.
export async function startService(build, { log = false } = {}) {
  const server = path.join(build, 'server', 'ovalith-server');
  if (!existsSync(server)) throw new Error(`no ${server}: build ovalith-server first`);
  const folder = mkdtempSync(path.join(os.tmpdir(), 'ovalith-web-service-'));
  let redis;
  let service;
  const stop = async () => {
    if (service) await stopChild(service);
    if (redis) await stopChild(redis);
    rmSync(folder, { recursive: true, force: true });
  };
  try {
    const made = spawnSync(server, ['--init-redis', path.join(folder, 'secrets')], { encoding: 'utf8' });
    if (made.status !== 0) throw new Error(`ovalith-server --init-redis: ${made.stderr.trim()}`);
    const redisPort = await freePort();
    const config = path.join(folder, 'redis.conf');
    writeFileSync(
      config,
      [
        `include ${path.join(root, 'server', 'redis', 'ovalith-redis.conf')}`,
        `port ${redisPort}`,
        `dir ${folder}`,
        `aclfile ${path.join(folder, 'secrets', 'users.acl')}`,
        'supervised no',
        '',
      ].join('\n'),
      { mode: 0o600 },
    );
    redis = start('redis-server', [config], log);
    await until(
      () =>
        new Promise((resolve) => {
          if (redis.exitCode !== null) throw new Error(`Redis stopped: ${redis.output}`);
          const socket = net.connect(redisPort, '127.0.0.1');
          socket.on('connect', () => (socket.destroy(), resolve(true)));
          socket.on('error', () => resolve(false));
        }),
      10000,
      'Redis answers',
    );
    const portFile = path.join(folder, 'port');
    service = start(
      server,
      [
        '--listen', '127.0.0.1:0',
        '--port-file', portFile,
        '--redis', `127.0.0.1:${redisPort}`,
        '--redis-password-file', path.join(folder, 'secrets', 'redis-password'),
        '--deployment', path.join(root, 'data', 'deployment.json'),
        '--workers', '2',
      ],
      log,
    );
    let url = '';
    await until(
      async () => {
        if (service.exitCode !== null) throw new Error(`ovalith-server stopped: ${service.output}`);
        if (!existsSync(portFile)) return false;
        const port = readFileSync(portFile, 'utf8').trim();
        if (!port) return false;
        try {
          const answer = await fetch(`http://127.0.0.1:${port}/healthz`);
          if (answer.status !== 200) return false;
        } catch {
          return false;
        }
        url = `http://127.0.0.1:${port}`;
        return true;
      },
      20000,
      'ovalith-server answers /healthz',
    );
    return { url, board: boardName(), stop };
  } catch (e) {
    await stop();
    throw e;
  }
}
