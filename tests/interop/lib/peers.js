'use strict';
// What both interop scripts share: a time bound on the whole run, our programs started and
// stopped as children, and waiting for what a peer reports.
const { spawn } = require('child_process');

const started = Date.now();

function log(text) {
  const seconds = ((Date.now() - started) / 1000).toFixed(2);
  process.stdout.write(`[${seconds} s] ${text}\n`);
}

const children = new Set();

function stopChildren() {
  for (const child of children) child.kill('SIGKILL');
  children.clear();
}

function fail(error) {
  log(`FAILED: ${error && error.stack ? error.stack : error}`);
  stopChildren();
  process.exit(1);
}

/// Ends the run as failed once `seconds` have passed.
function bound(seconds) {
  setTimeout(() => fail(new Error(`still running after ${seconds} s`)), seconds * 1000).unref();
}

function check(condition, what) {
  if (!condition) throw new Error(`check failed: ${what}`);
  log(`ok: ${what}`);
}

/// Starts one of our programs; its output goes to ours, each line marked with `name`.
function start(name, command, args) {
  log(`starting ${name}: ${command} ${args.join(' ')}`);
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.add(child);
  const lines = [];
  const listeners = new Set();
  for (const stream of [child.stdout, child.stderr]) {
    let pending = '';
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      pending += chunk;
      let end;
      while ((end = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, end);
        pending = pending.slice(end + 1);
        log(`${name}| ${line}`);
        lines.push(line);
        for (const listener of listeners) listener(line);
      }
    });
  }
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      children.delete(child);
      resolve({ code, signal });
    });
  });
  child.on('error', (error) => fail(new Error(`${name} did not start: ${error.message}`)));
  return {
    child,
    exited,
    /// The first line matching `pattern` (one already printed included).
    line(pattern, seconds) {
      const seen = lines.find((l) => pattern.test(l));
      if (seen) return Promise.resolve(seen.match(pattern));
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          listeners.delete(listener);
          reject(new Error(`${name} printed no line like ${pattern} within ${seconds} s`));
        }, seconds * 1000);
        const listener = (l) => {
          const match = l.match(pattern);
          if (!match) return;
          clearTimeout(timer);
          listeners.delete(listener);
          resolve(match);
        };
        listeners.add(listener);
        exited.then(({ code, signal }) =>
          reject(new Error(`${name} ended (code ${code}, signal ${signal}) before ${pattern}`)));
      });
    },
  };
}

/// Resolves once `predicate` holds for one of `events` (those already collected included).
function eventually(events, predicate, what, seconds = 5) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + seconds * 1000;
    const poll = () => {
      const found = events.find(predicate);
      if (found) {
        log(`ok: ${what}`);
        resolve(found);
      } else if (Date.now() > deadline) {
        reject(new Error(`${what}: not seen within ${seconds} s; seen: ${JSON.stringify(events)}`));
      } else {
        setTimeout(poll, 20);
      }
    };
    poll();
  });
}

/// A package of tests/interop, or a failure that says how to install it.
function requirePackage(name) {
  try {
    return require(name);
  } catch (error) {
    fail(new Error(`the package ${name} is not installed in tests/interop (run scripts/setup): ${error.message}`));
  }
}

/// A node-style call as a promise.
function call(target, method, ...args) {
  return new Promise((resolve, reject) => {
    target[method](...args, (error, result) => (error ? reject(error) : resolve(result)));
  });
}

module.exports = { log, fail, bound, check, start, eventually, call, requirePackage };
